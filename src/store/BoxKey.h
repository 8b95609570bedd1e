#pragma once
// A key of a box: an unsigned 32-bit integer or a string of at most 255 UTF-8 bytes.
// Keys order integers first (ascending), then strings by their UTF-16 code units.

#include <QHashFunctions>
#include <QString>
#include <compare>
#include <cstdint>

namespace quorix::store {

class BoxKey {
public:
    BoxKey() = default;
    BoxKey(quint32 value) : m_int(value), m_isInt(true) {}            // NOLINT(google-explicit-constructor)
    BoxKey(int value) : BoxKey(static_cast<quint32>(value)) {}        // NOLINT(google-explicit-constructor)
    BoxKey(QString value) : m_string(std::move(value)) {}             // NOLINT(google-explicit-constructor)
    BoxKey(const char *value) : m_string(QString::fromUtf8(value)) {} // NOLINT(google-explicit-constructor)

    bool isInt() const { return m_isInt; }
    bool isString() const { return !m_isInt; }
    quint32 toInt() const { return m_int; }
    const QString &toString() const { return m_string; }

    // For messages: the integer in decimal or the string in quotes.
    QString describe() const;

    friend bool operator==(const BoxKey &a, const BoxKey &b) {
        return a.m_isInt == b.m_isInt && (a.m_isInt ? a.m_int == b.m_int : a.m_string == b.m_string);
    }
    friend bool operator<(const BoxKey &a, const BoxKey &b) {
        if (a.m_isInt != b.m_isInt)
            return a.m_isInt;
        if (a.m_isInt)
            return a.m_int < b.m_int;
        // QString compares by UTF-16 code units, which is the order the file format promises.
        return a.m_string < b.m_string;
    }

private:
    QString m_string;
    quint32 m_int = 0;
    bool m_isInt = false;
};

inline size_t qHash(const BoxKey &key, size_t seed = 0) {
    return key.isInt() ? ::qHash(key.toInt(), seed) : ::qHash(key.toString(), seed);
}

} // namespace quorix::store

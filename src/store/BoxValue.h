#pragma once
// A value stored in a box: every value code of the file format has one kind here.
// Composite payloads (lists, maps, records) are shared and immutable, so copying a
// value is cheap and a value read from a box can be handed around freely.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace quorix::store {

class BoxObject;
class BoxValue;

using BoxList = std::vector<BoxValue>;
using BoxMap = std::vector<std::pair<BoxValue, BoxValue>>; // members in stored order

struct BoxDateTime {
    qint64 msSinceEpoch = 0;
    bool hasZone = false; // code 18 rather than 16
    bool utc = false;
    friend bool operator==(const BoxDateTime &, const BoxDateTime &) = default;
};

struct BoxBigInt {
    QByteArray digits; // ASCII decimal representation, as stored
    friend bool operator==(const BoxBigInt &, const BoxBigInt &) = default;
};

class BoxValue {
public:
    enum class Type {
        Null,
        Int,
        Double,
        Bool,
        String,
        Bytes,
        IntList,
        DoubleList,
        BoolList,
        StringList,
        List,
        Map,
        Record,
        DateTime,
        BigInt,
    };

    BoxValue() = default;
    BoxValue(std::nullptr_t) {}                                                // NOLINT
    BoxValue(bool v) : m_data(v) {}                                            // NOLINT
    BoxValue(int v) : m_data(qint64(v)) {}                                     // NOLINT
    BoxValue(qint64 v) : m_data(v) {}                                          // NOLINT
    BoxValue(double v) : m_data(v) {}                                          // NOLINT
    BoxValue(QString v) : m_data(std::move(v)) {}                              // NOLINT
    BoxValue(const char *v) : m_data(QString::fromUtf8(v)) {}                  // NOLINT
    BoxValue(QStringList v) : m_data(std::move(v)) {}                          // NOLINT
    BoxValue(std::shared_ptr<BoxObject> record) : m_data(std::move(record)) {} // NOLINT

    static BoxValue fromBytes(QByteArray bytes);
    static BoxValue fromIntList(QList<qint64> list);
    static BoxValue fromDoubleList(QList<double> list);
    static BoxValue fromBoolList(QList<bool> list);
    static BoxValue fromList(BoxList list);
    static BoxValue fromMap(BoxMap map);
    static BoxValue fromDateTime(BoxDateTime dateTime);
    static BoxValue fromBigInt(QByteArray digits);

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isString() const { return type() == Type::String; }
    bool isMap() const { return type() == Type::Map; }
    bool isRecord() const { return type() == Type::Record; }
    // A list of any element kind (codes 5 to 10).
    bool isList() const;

    // Accessors return the stored payload, or an empty / zero value of the asked kind.
    qint64 toInt() const;    // Int, or a Double truncated toward zero
    double toDouble() const; // Double or Int
    bool toBool() const;
    QString toString() const;
    QByteArray toBytes() const;
    QList<qint64> toIntList() const;
    QList<double> toDoubleList() const;
    QList<bool> toBoolList() const;
    QStringList toStringList() const; // code 9, or a general list whose items are all strings
    const BoxList &toList() const;
    const BoxMap &toMap() const;
    // Looks up a string member of a map value; null when absent.
    BoxValue member(QStringView name) const;
    std::shared_ptr<BoxObject> toRecord() const;
    BoxDateTime toDateTime() const;
    QByteArray bigIntDigits() const;

    // Deep equality; floating-point numbers compare by bit pattern, so NaN equals the same NaN.
    friend bool operator==(const BoxValue &a, const BoxValue &b);

private:
    using ListPtr = std::shared_ptr<const BoxList>;
    using MapPtr = std::shared_ptr<const BoxMap>;
    // The order of the alternatives follows Type.
    std::variant<std::monostate, qint64, double, bool, QString, QByteArray, QList<qint64>, QList<double>,
                 QList<bool>, QStringList, ListPtr, MapPtr, std::shared_ptr<BoxObject>, BoxDateTime,
                 BoxBigInt>
        m_data;
};

} // namespace quorix::store

#pragma once
// Every failure of the box store: a closed box, a bad file, a lock held elsewhere,
// an append the disk refused. The message is meant for logs and for the user of the tools.

#include <stdexcept>
#include <string>

#include <QString>

namespace quorix::store {

class BoxError : public std::runtime_error {
public:
    explicit BoxError(const QString &message) : std::runtime_error(message.toStdString()) {}
    explicit BoxError(const char *message) : std::runtime_error(message) {}
    // A write the operating system refused, with its error number (errno).
    BoxError(const QString &message, int systemError)
        : std::runtime_error(message.toStdString()), m_systemError(systemError) {}
    QString message() const { return QString::fromUtf8(what()); }
    // The operating system's error number of a refused write; 0 for every other failure.
    int systemError() const { return m_systemError; }
    // The disk (or the file size allowed, or the user's quota) has no room for the write.
    bool isOutOfSpace() const;

private:
    int m_systemError = 0;
};

inline constexpr const char *kBoxClosed = "Box has already been closed.";
inline constexpr const char *kNotEnoughBytes = "Not enough bytes available.";
inline constexpr const char *kUnsupportedKey = "Unsupported key type. Frame might be corrupted.";

} // namespace quorix::store

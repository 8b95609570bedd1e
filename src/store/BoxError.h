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
    QString message() const { return QString::fromUtf8(what()); }
};

inline constexpr const char *kBoxClosed = "Box has already been closed.";
inline constexpr const char *kNotEnoughBytes = "Not enough bytes available.";
inline constexpr const char *kUnsupportedKey = "Unsupported key type. Frame might be corrupted.";

} // namespace quorix::store

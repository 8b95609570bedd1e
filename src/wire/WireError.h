// WireError: a chat record from the server that cannot be read — a required member missing
// or of another type. The caller's error path handles it; it never reaches the user.
#pragma once

#include <QString>

#include <stdexcept>

namespace quorix::wire {

class WireError : public std::runtime_error
{
public:
    explicit WireError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace quorix::wire

// ApiError: a request that produced no envelope — a network failure or a reply body that
// is not a JSON object ("解析错误: …"). Model operations catch it and log it.
#pragma once

#include <stdexcept>

#include <QString>

namespace quorix {

class ApiError : public std::runtime_error
{
public:
    explicit ApiError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The reply came after the session that sent the request had ended (sign-out, 401, password
// change, account cancellation); it was dropped unread.
class SessionEndedError : public ApiError
{
public:
    SessionEndedError()
        : ApiError(QStringLiteral("会话已结束，丢弃上一会话的回复"))
    {
    }
};

} // namespace quorix

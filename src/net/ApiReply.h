// ApiReply: what every REST call yields — whether the server accepted it (its `code` is 0 or
// 200), the reply's "data" and its "message". checkReply() is the one place a refusal turns
// into the error toast with the server's message.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quorix {

class ToastService;

struct ApiReply
{
    bool ok = false;
    // The envelope's code as the server sent it (0 when it sent none).
    int code = 0;
    QJsonValue data;
    QString message;

    QJsonObject object() const { return data.toObject(); }
    QJsonArray array() const { return data.toArray(); }
};

// True for an accepted reply; a refused one shows its message as an error toast.
bool checkReply(const ApiReply &reply, ToastService *toast);

} // namespace quorix

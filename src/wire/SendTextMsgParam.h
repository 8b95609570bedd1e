// SendTextMsgParam: holds a text message body and yields a copy of it to send.
#pragma once

#include <QJsonObject>

namespace quorix::wire {

struct SendTextMsgParam
{
    QJsonObject body;
    QJsonObject toJson() const { return body; }
};

} // namespace quorix::wire

// SendMsgParam: the chat message record of the WebSocket, in both directions — what this
// client sends as the "message" of a "Chatting" / "LaunchGroup" frame and what pushes of
// those codes carry. fromJson() throws WireError for a missing or mistyped required member
// and logs a debug line for each missing optional text.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quorix::wire {

struct SendMsgParam
{
    QString id;
    QString chatGroupId;
    qint64 userId = 0;
    bool meFlag = true;
    QString userName;
    QString userAvatar;
    qint64 messageType = 1;
    qint64 contentType = 1;
    QJsonValue content;
    qint64 timestamp = 0;
    qint64 platFrom = 1;
    bool showTimeFlag = false;
    QString groupName;
    qint64 groupType = 1;
    qint64 memberCounts = 0;
    QString groupAvatar;
    QString mobile;

    static SendMsgParam fromJson(const QJsonObject &json);
    // Members in the order the client writes them.
    QJsonObject toJson() const;
    // The body as an object ({} when the body is not an object).
    QJsonObject contentObject() const { return content.toObject(); }
};

} // namespace quorix::wire

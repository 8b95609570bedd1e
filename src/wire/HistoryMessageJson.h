// HistoryMessageJson: one message of the message-history reply (newest first in the reply).
// "createTime" stays text here; the caller converts it and treats a bad time as an error.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quorix::wire {

struct HistoryMessageJson
{
    QString id;
    qint64 userId = 0;
    QString userName;
    QString userAvatar;
    QString mobile;
    qint64 messageType = 0;
    qint64 contentType = 0;
    QJsonValue content;
    qint64 platFrom = 0;
    QString createTime;

    static HistoryMessageJson fromJson(const QJsonObject &json);
};

} // namespace quorix::wire

// The request bodies of the chat endpoints: the conversation list, group information and
// members, the message history and the creation of a one-to-one chat. Each converts to its
// JSON body with exactly its keys.
#pragma once

#include <QJsonObject>
#include <QString>

namespace quorix::wire {

struct ChatGroupListParam
{
    qint64 pageNumber = 1;
    qint64 pageSize = 500;
    QJsonObject toJson() const { return {{"pageNumber", pageNumber}, {"pageSize", pageSize}}; }
};

struct GetChatGroupInfoParam
{
    QString chatGroupId;
    QJsonObject toJson() const { return {{"chatGroupId", chatGroupId}}; }
};

struct MessageListParam
{
    QString groupId;
    qint64 pageNum = 1;
    qint64 pageSize = 0;
    QJsonObject toJson() const { return {{"groupId", groupId}, {"pageNum", pageNum}, {"pageSize", pageSize}}; }
};

struct CreateSingleChatParam
{
    QString friendName;
    qint64 fromUser = 0; // the friend
    qint64 toUser = 0; // the signed-in user
    QJsonObject toJson() const { return {{"friendName", friendName}, {"fromUser", fromUser}, {"toUser", toUser}}; }
};

} // namespace quorix::wire

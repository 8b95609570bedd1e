// ChatGroupInfoJson: one chat group as the signed-in user sees it — the membership
// (GroupUserJson), the group (ImGroupJson) and the summary of its last message
// (ImGroupMessageRef). An element of the conversation-list reply and the data of the
// group-info reply. fromJson() throws WireError; all three parts are required.
#pragma once

#include <QJsonObject>
#include <QString>

namespace quorix::wire {

struct GroupUserJson
{
    qint64 chatStatus = 0; // 1: muted by this user
    QString createTime;
    qint64 createUser = 0;
    qint64 delFlag = 0;
    QString groupId;
    qint64 hiddenFlag = 0;
    qint64 id = 0;
    qint64 memberType = 0;
    QString readTime;
    qint64 saveFlag = 0;
    bool showOptionFlag = true;
    qint64 topFlag = 0; // 1: pinned by this user
    qint64 unReadNum = 0;
    qint64 userId = 0;

    static GroupUserJson fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct ImGroupJson
{
    qint64 canAddFriendFlag = 0;
    QString createTime;
    qint64 createUser = 0;
    qint64 delFlag = 0;
    qint64 friendUserId = 0;
    QString groupId;
    QString groupName;
    qint64 groupStatus = 0; // non-zero: only the creator may send
    qint64 groupType = 0;
    qint64 maxMemberCount = 0;
    qint64 showNoticeFlag = 0;
    qint64 memberCounts = 0;
    QString groupAvatar;

    static ImGroupJson fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct ImGroupMessageRef
{
    QString createTime; // "yyyy-MM-dd HH:mm:ss", local time
    qint64 delFlag = 0;
    QString lastMsgContent;
    bool meFlag = true;
    qint64 msgContentType = 0;
    qint64 msgFromPlat = 0;
    qint64 msgFromUserId = 0;
    QString msgGroupId;
    QString msgId;
    QString msgSearchWords;
    qint64 msgType = 0;
    bool revertFlag = true;
    QString userName;

    static ImGroupMessageRef fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct ChatGroupInfoJson
{
    GroupUserJson groupUser;
    ImGroupJson imGroup;
    ImGroupMessageRef imGroupMessageRef;

    static ChatGroupInfoJson fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace quorix::wire

// The records of the member dialog's two lists: a friend who can join the open group (the
// friend record with the letter the server filed it under) and a member of the open group.
#pragma once

#include "wire/FriendWire.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorix::wire {

// One entry of the add list: the friend and its "initials" (required).
struct AddableFriendJson
{
    FriendsItemJson friendItem;
    QString initials;

    static AddableFriendJson fromJson(const QJsonObject &o);
};

// One member of the open group, as the removal list gives it.
struct DelFriendJson
{
    QString userName;
    qint64 userId = 0;
    QString headImg;
    QString chatNumber;
    QString mobile;

    static DelFriendJson fromJson(const QJsonObject &o);
};

// The body of both list requests and of both member calls.
QJsonObject groupFriendListParam(const QString &groupId);
QJsonObject operateMemberParam(const QString &groupId, qint64 currentUserId, const QStringList &names,
                               const QList<qint64> &ids);

// The line announcing the change to the group.
QJsonObject joinMembersNotice(const QString &inviter, const QStringList &names);
QJsonObject deleteMembersNotice(const QStringList &names);

} // namespace quorix::wire

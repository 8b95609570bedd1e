/*
 * Reads the entries of the member dialog's two lists and builds the bodies and notices for
 * changing a group's members.
 */
#include "wire/GroupMemberWire.h"

#include "i18n/LocalizationHelper.h"
#include "wire/WireReader.h"

namespace quorix::wire {

// The friend's members and "initials" lie side by side in one object, so the same object is read
// twice and FriendsItemJson's required members apply here too.
AddableFriendJson AddableFriendJson::fromJson(const QJsonObject &o)
{
    const WireReader r(o, "AddableFriendJson");
    return AddableFriendJson{FriendsItemJson::fromJson(o), r.string("initials")};
}

DelFriendJson DelFriendJson::fromJson(const QJsonObject &o)
{
    const WireReader r(o, "DelFriendJson");
    DelFriendJson m;
    // These two names may be missing and are not kept; reading them only checks their type.
    r.string("friendName", QString());
    r.string("realName", QString());
    m.userName = r.string("userName", QString());
    m.userId = r.integer("userId");
    m.headImg = r.string("headImg", QString());
    m.chatNumber = r.string("chatNumber", QString());
    m.mobile = r.string("mobile");
    return m;
}

QJsonObject groupFriendListParam(const QString &groupId)
{
    return QJsonObject{{"chatGroupId", groupId}};
}

// Names and ids go out as two separate arrays, each in the order given.
QJsonObject operateMemberParam(const QString &groupId, qint64 currentUserId, const QStringList &names,
                               const QList<qint64> &ids)
{
    QJsonArray members;
    for (qint64 id : ids)
        members.append(id);
    return QJsonObject{{"chatGroupId", groupId},
                       {"currentUserId", currentUserId},
                       {"memberNames", QJsonArray::fromStringList(names)},
                       {"members", members}};
}

QJsonObject joinMembersNotice(const QString &inviter, const QStringList &names)
{
    // Two names "A" and "B" pass the count 2 and the list "A,B" to the localized text. The
    // sysMsgType word does not depend on the language.
    return QJsonObject{{"text", strings().joinMembersNotice(inviter, names.size(), names.join(QLatin1Char(',')))},
                       {"sysMsgType", "joinGroupMember"}};
}

QJsonObject deleteMembersNotice(const QStringList &names)
{
    return QJsonObject{{"text", strings().deleteMembersNotice(names.size(), names.join(QLatin1Char(',')))},
                       {"sysMsgType", "deleteGroupMember"}};
}

} // namespace quorix::wire

/*
 * Reads the friend endpoints' replies into records and builds the request bodies. The friend list
 * is read from the top down: MyFriendJson takes the letter groups, each group takes its friends,
 * and an error in one friend fails the whole list. Some members are read without being stored,
 * purely to check them. The two helpers at the top cover arrays and array elements.
 */
#include "wire/FriendWire.h"

#include "wire/WireReader.h"

namespace quorix::wire {

namespace {

// A required array: missing, null and other types fail under the member's name, while an empty
// array is accepted.
QJsonArray arrayMember(const WireReader &r, const char *name)
{
    const QJsonValue v = r.object().value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        r.fail(name, "missing");
    if (!v.isArray())
        r.fail(name, "not an array");
    return v.toArray();
}

// Checks the type first because toObject() turns a non-object into an empty object, and the error
// would then blame a missing member instead.
QJsonObject objectOf(const QJsonValue &v, const char *record)
{
    if (!v.isObject())
        throw WireError(QStringLiteral("%1: not an object").arg(QLatin1String(record)));
    return v.toObject();
}

} // namespace

FriendsItemJson FriendsItemJson::fromJson(const QJsonObject &o)
{
    const WireReader r(o, "FriendsItemJson");
    FriendsItemJson f;
    f.chatNumber = r.string("chatNumber", QString());
    f.friendId = r.integer("friendId");
    f.friendMobile = r.string("friendMobile");
    f.friendName = r.string("friendName", QString());
    f.id = r.integer("id");
    // Read for its check alone: a friend without this text or the status below is refused,
    // although neither value is kept.
    r.string("mobile");
    r.integer("status");
    f.updateTime = r.string("updateTime");
    f.headImg = r.string("headImg", QString());
    f.userName = r.string("userName");
    f.realName = r.string("realName");
    f.friendTag = r.string("friendTag", QString());
    f.banDel = r.integer("banDel");
    f.systemUser = r.integer("systemUser");
    return f;
}

MyFriendListItemJson MyFriendListItemJson::fromJson(const QJsonObject &o)
{
    const WireReader r(o, "MyFriendListItemJson");
    MyFriendListItemJson g;
    g.firstLetter = r.string("firstLetter");
    const QJsonArray friends = arrayMember(r, "friends");
    for (const QJsonValue &f : friends)
        g.friends.append(FriendsItemJson::fromJson(objectOf(f, "FriendsItemJson")));
    return g;
}

// Takes a value, not an object, so that data of another type is reported here.
MyFriendJson MyFriendJson::fromJson(const QJsonValue &data)
{
    const QJsonObject o = objectOf(data, "MyFriendJson");
    const WireReader r(o, "MyFriendJson");
    MyFriendJson list;
    const QJsonArray groups = arrayMember(r, "myFriendList");
    for (const QJsonValue &g : groups)
        list.myFriendList.append(MyFriendListItemJson::fromJson(objectOf(g, "MyFriendListItemJson")));
    // Not kept (the client derives its letters), but it must be a list of strings.
    const QJsonArray letters = arrayMember(r, "myFriendsIndexList");
    // One element such as 3 in ["A", 3] fails the list, even though the groups have already been
    // read.
    for (const QJsonValue &letter : letters)
        if (!letter.isString())
            r.fail("myFriendsIndexList", "not a list of strings");
    return list;
}

FriendApplyItemJson FriendApplyItemJson::fromJson(const QJsonObject &o)
{
    const WireReader r(o, "FriendApplyItemJson");
    FriendApplyItemJson a;
    // Checked and dropped, like realName below.
    r.integer("activeStatus");
    a.id = r.integer("id");
    a.avatar = r.string("avatar", QString());
    r.string("realName");
    a.remark = r.string("remark");
    a.createTime = r.string("createTime");
    a.isFriend = r.boolean("isFriend");
    a.fromWith = r.string("fromWith");
    a.userName = r.string("userName");
    a.status = r.integer("status");
    return a;
}

// Keeps the server's order; an empty array gives an empty list.
QList<FriendApplyItemJson> FriendApplyItemJson::listFromJson(const QJsonArray &array)
{
    QList<FriendApplyItemJson> list;
    list.reserve(array.size());
    for (const QJsonValue &v : array)
        list.append(fromJson(objectOf(v, "FriendApplyItemJson")));
    return list;
}

NewFriendJson NewFriendJson::fromJson(const QJsonObject &o)
{
    const WireReader r(o, "NewFriendJson");
    NewFriendJson u;
    u.id = r.integer("id");
    u.userName = r.string("userName", QString());
    u.realName = r.string("realName", QString());
    u.chatNumber = r.string("chatNumber", QString());
    u.signature = r.string("signature", QString());
    u.avatar = r.string("avatar", QString());
    // Required, as are id and isFriend, while the names and the avatar may be missing.
    u.mobile = r.string("mobile");
    u.isFriend = r.boolean("isFriend");
    u.remark = r.string("remark", QString());
    return u;
}

QJsonObject ApplyFriendParam::toJson() const
{
    return {{"friendId", friendId},         {"friendName", friendName},   {"friendTag", friendTag},
            {"friendMobile", friendMobile}, {"friendPower", friendPower}, {"description", description}};
}

// The "userId" key is present either way: without an id the body is {"keyWord": "x", "userId":
// null}. An id of 0 is sent as 0, since the test is for presence.
QJsonObject searchParam(const QString &keyWord, std::optional<qint64> userId)
{
    return {{"keyWord", keyWord}, {"userId", userId ? QJsonValue(*userId) : QJsonValue(QJsonValue::Null)}};
}

} // namespace quorix::wire

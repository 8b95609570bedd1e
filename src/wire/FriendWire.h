// FriendWire: the records of the friend endpoints — the friend list grouped by letter, a friend
// request as the server lists it, a user found by search — and the request bodies. Reading
// follows the chat records' rule (wire/WireReader): a missing or null optional member takes
// its default, a required one missing or of another type fails the whole reply with a
// WireError, before anything of it is used.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quorix::wire {

// One friend of the friend list.
struct FriendsItemJson
{
    QString chatNumber;
    qint64 friendId = 0;
    QString friendMobile;
    QString friendName;
    qint64 id = 0; // the relation's id
    QString updateTime;
    QString headImg;
    QString userName;
    QString realName;
    QString friendTag; // the remark
    qint64 banDel = 0;
    qint64 systemUser = 0;

    static FriendsItemJson fromJson(const QJsonObject &o);
};

// One letter group of the friend list.
struct MyFriendListItemJson
{
    QString firstLetter;
    QList<FriendsItemJson> friends;
    static MyFriendListItemJson fromJson(const QJsonObject &o);
};

// The friend list reply's data.
struct MyFriendJson
{
    QList<MyFriendListItemJson> myFriendList;
    static MyFriendJson fromJson(const QJsonValue &data);
};

// One friend request, sent or received.
struct FriendApplyItemJson
{
    qint64 id = 0; // the other user
    QString avatar;
    QString remark; // the requester's greeting
    QString createTime;
    bool isFriend = false;
    QString fromWith; // "<requester id>_<addressee id>"
    QString userName;
    qint64 status = 0; // 0 waiting for this user, 1 accepted, else waiting for verification

    static constexpr qint64 Waiting = 0;
    static constexpr qint64 Accepted = 1;

    static FriendApplyItemJson fromJson(const QJsonObject &o);
    static QList<FriendApplyItemJson> listFromJson(const QJsonArray &array);
};

// A user found by search.
struct NewFriendJson
{
    qint64 id = 0;
    QString userName;
    QString realName;
    QString chatNumber;
    QString signature;
    QString avatar;
    QString mobile;
    bool isFriend = false;
    QString remark;

    static NewFriendJson fromJson(const QJsonObject &o);
};

// The body of a friend request.
struct ApplyFriendParam
{
    qint64 friendId = 0;
    QString friendName;
    QString friendTag;
    QString friendMobile;
    qint64 friendPower = 0;
    QString description;
    QJsonObject toJson() const;
};

// The body of a search: the keyword and, when searching by id, the id (else null).
QJsonObject searchParam(const QString &keyWord, std::optional<qint64> userId);

} // namespace quorix::wire

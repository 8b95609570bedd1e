#pragma once

#include "Router.h"

#include <QJsonObject>

class Database;
class PushHub;
class Users;

// User search, friend requests and the friend list.
class Friends {
public:
    Friends(Database &db, Users &users, PushHub &hub);
    void registerRoutes(Router &router);

    // Makes a and b friends both ways (used by accepting and by the demo seed).
    void befriend(qint64 a, qint64 b, const QString &remarkOfAForB = {});
    // One friend as the friend list and the group pickers show them.
    static QJsonObject friendItem(const QVariantMap &friendRow);
    QList<QVariantMap> friendRows(qint64 owner) const;

private:
    ApiReply search(ApiRequest &r);
    ApiReply addFriend(ApiRequest &r);
    ApiReply checkApply(ApiRequest &r);
    ApiReply handleApply(ApiRequest &r);
    ApiReply rejectApply(ApiRequest &r);
    ApiReply friendList(ApiRequest &r);
    ApiReply updateFriendInfo(ApiRequest &r);
    ApiReply deleteFriend(ApiRequest &r);

    // bothSides: a request handled or a friendship ended, which every device of both users must
    // learn (the one who acted may have others).
    void notifyBindChange(qint64 to, qint64 from, bool bothSides = false);

    Database &m_db;
    Users &m_users;
    PushHub &m_hub;
};

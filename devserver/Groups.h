#pragma once

#include "Router.h"

class Chat;
class Database;
class Friends;
class Users;

// Group chats: creation, membership, per-member settings and group settings.
class Groups {
public:
    Groups(Database &db, Users &users, Chat &chat, Friends &friends);
    void registerRoutes(Router &router);

    QString launch(qint64 creator, const QString &name, const QString &avatar, const QList<qint64> &members,
                   int maxCount = 500);

private:
    ApiReply launchGroup(ApiRequest &r);
    ApiReply addMembers(ApiRequest &r);
    ApiReply deleteMembers(ApiRequest &r);
    ApiReply friendsForAdd(ApiRequest &r);
    ApiReply membersForDel(ApiRequest &r);
    ApiReply updateMySet(ApiRequest &r);
    ApiReply setStatus(ApiRequest &r);
    ApiReply updateInfo(ApiRequest &r);
    ApiReply quit(ApiRequest &r);
    ApiReply dismiss(ApiRequest &r);

    QVariantMap requireGroupChat(const QString &groupId, qint64 userId) const;
    QVariantMap requireCreator(const QString &groupId, qint64 userId) const;

    Database &m_db;
    Users &m_users;
    Chat &m_chat;
    Friends &m_friends;
};

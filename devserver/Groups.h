#pragma once

#include "Router.h"

class Chat;
class Database;
class Friends;
class PushHub;
class Users;

// Group chats: creation, membership, per-member settings and group settings.
class Groups {
public:
    Groups(Database &db, Users &users, Chat &chat, Friends &friends, PushHub &hub);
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
    // Tells users who are no longer in a group (removed, or the group dismissed) with a system
    // line of the group, so their clients stop offering to write to it.
    void tellClosed(const QVariantMap &group, qint64 byUser, const QList<qint64> &userIds,
                    const QString &text, const QString &sysMsgType);

    Database &m_db;
    Users &m_users;
    Chat &m_chat;
    Friends &m_friends;
    PushHub &m_hub;
};

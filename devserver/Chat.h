#pragma once

#include "Router.h"

#include <QJsonObject>

class Database;
class Users;

// Conversations: the conversation list, history, group info and members, and
// one-to-one chat creation. Delivery of new messages is ChatRelay's.
class Chat {
public:
    Chat(Database &db, Users &users);
    void registerRoutes(Router &router);

    QVariantMap group(const QString &groupId) const; // live group or empty
    bool isActiveMember(const QString &groupId, qint64 userId) const;
    QList<qint64> activeMembers(const QString &groupId) const;
    QJsonObject groupInfo(const QString &groupId, qint64 viewer) const;
    static QString newGroupId();
    QString createSingleChat(qint64 a, qint64 b);
    // Conversation-list text of a message: its text, or a tag for pictures and payments.
    static QString preview(int contentType, const QJsonValue &content);

private:
    ApiReply createSingle(ApiRequest &r);
    ApiReply groupList(ApiRequest &r);
    ApiReply history(ApiRequest &r);
    ApiReply info(ApiRequest &r);
    ApiReply members(ApiRequest &r);

    QVariantMap requireMembership(const QString &groupId, qint64 userId) const;

    Database &m_db;
    Users &m_users;
};

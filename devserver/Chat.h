#pragma once

#include "Router.h"

#include <QJsonObject>

class Database;
class PushHub;
class Users;

// Conversations and messages: the conversation list, history, group info and
// members, one-to-one chat creation, and the chat frames of the WebSocket.
class Chat {
public:
    Chat(Database &db, Users &users, PushHub &hub);
    void registerRoutes(Router &router);

    enum class Outcome { Delivered, Duplicate, NotFriend, Restricted, NotMember, NoGroup, Invalid };
    // One incoming WebSocket frame of a signed-in connection.
    void handleFrame(qint64 userId, const QByteArray &frame);
    // Stores and pushes one chat message; `code` is "Chatting" or "LaunchGroup".
    Outcome deliver(qint64 senderId, const QJsonObject &message, const QString &code);

    QVariantMap group(const QString &groupId) const; // live group or empty
    bool isActiveMember(const QString &groupId, qint64 userId) const;
    QList<qint64> activeMembers(const QString &groupId) const;
    QJsonObject groupInfo(const QString &groupId, qint64 viewer) const;
    static QString newGroupId();
    QString createSingleChat(qint64 a, qint64 b);

private:
    ApiReply createSingle(ApiRequest &r);
    ApiReply groupList(ApiRequest &r);
    ApiReply history(ApiRequest &r);
    ApiReply info(ApiRequest &r);
    ApiReply members(ApiRequest &r);

    QVariantMap requireMembership(const QString &groupId, qint64 userId) const;
    static QString preview(int contentType, const QJsonValue &content);

    Database &m_db;
    Users &m_users;
    PushHub &m_hub;
};

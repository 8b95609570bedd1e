#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class Chat;
class Database;
class PushHub;
class Users;

// The chat frames of the WebSocket: checks who may say what where, stores each
// message once, counts it as unread for the others, and pushes it to every
// connection of every member (the sender's own included, which is how the
// sender's devices show it).
class ChatRelay {
public:
    ChatRelay(Database &db, Users &users, Chat &chat, PushHub &hub);

    enum class Outcome { Delivered, Duplicate, NotFriend, Restricted, NotMember, NoGroup, Invalid };
    // One incoming WebSocket frame of a signed-in connection.
    void handleFrame(qint64 userId, const QByteArray &frame);
    // Stores and pushes one chat message; `code` is "Chatting" or "LaunchGroup".
    Outcome deliver(qint64 senderId, const QJsonObject &message, const QString &code);
    // An id for a message the server itself writes in senderId's name (the admin tool):
    // the current millisecond as the clients' own ids are, moved on past every id the
    // server has handed out and every id the sender already used, so two messages in one
    // millisecond are two messages and not a message and its duplicate.
    QString freshMessageId(qint64 senderId);

private:
    Database &m_db;
    Users &m_users;
    Chat &m_chat;
    PushHub &m_hub;
    qint64 m_lastIssuedId = 0;
};

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

class Database;

// The open WebSocket connections, by user. A user may hold several at once
// (several devices); every push goes to all of them. With a database, a push for a user with
// no open connection is kept (for KeepMs) and sent, in order, on the user's next connection;
// chat messages are not kept, the client reads them back from the history.
class PushHub : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 KeepMs = 7LL * 24 * 60 * 60 * 1000;

    using QObject::QObject;
    void setStore(Database *db) { m_db = db; }

    // Connections are remembered by the digest of their session token, never the token.
    void add(qint64 userId, const QString &tokenDigest, QWebSocket *socket);
    void remove(QWebSocket *socket);

    void push(qint64 userId, const QString &code, const QJsonObject &message);
    void pushAll(const QList<qint64> &userIds, const QString &code, const QJsonObject &message);
    QList<qint64> onlineUsers() const;
    int connectionCount(qint64 userId) const;

    // Ends the connections opened with a token (given by its digest) that is no longer valid.
    void closeToken(const QString &tokenDigest);
    void closeUser(qint64 userId);

private:
    struct Connection {
        QPointer<QWebSocket> socket;
        QString tokenDigest;
    };
    void keep(qint64 userId, const QString &code, const QString &frame);
    void deliverKept(qint64 userId, QWebSocket *socket);

    QHash<qint64, QList<Connection>> m_byUser;
    Database *m_db = nullptr;
};

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

// The open WebSocket connections, by user. A user may hold several at once
// (several devices); every push goes to all of them.
class PushHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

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
    QHash<qint64, QList<Connection>> m_byUser;
};

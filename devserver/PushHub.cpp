/*
 * Keeps push sockets grouped by user and sends them JSON text frames. The sockets are held through
 * pointers that become null once the socket is destroyed, so they are tested before use. Closing a
 * session does not touch the map; entries leave it through remove().
 */
#include "PushHub.h"

#include <QJsonDocument>

void PushHub::add(qint64 userId, const QString &tokenDigest, QWebSocket *socket) {
    m_byUser[userId].append(Connection{socket, tokenDigest});
}

// Only the socket is known, so all users are searched, and entries whose socket is already gone
// are dropped too. A user's key goes with the last connection, which onlineUsers() relies on.
void PushHub::remove(QWebSocket *socket) {
    for (auto it = m_byUser.begin(); it != m_byUser.end();) {
        it->removeIf([socket](const Connection &c) { return c.socket.isNull() || c.socket == socket; });
        if (it->isEmpty())
            it = m_byUser.erase(it);
        else
            ++it;
    }
}

void PushHub::push(qint64 userId, const QString &code, const QJsonObject &message) {
    const auto it = m_byUser.constFind(userId);
    if (it == m_byUser.constEnd())
        return;
    QJsonObject frame;
    frame.insert(QStringLiteral("code"), code);
    frame.insert(QStringLiteral("message"), message);
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    // Copy: sending may not re-enter, but a closed socket must not invalidate the walk.
    const QList<Connection> conns = *it;
    for (const Connection &c : conns) {
        if (c.socket && c.socket->isValid())
            c.socket->sendTextMessage(text);
    }
}

void PushHub::pushAll(const QList<qint64> &userIds, const QString &code, const QJsonObject &message) {
    QList<qint64> seen;
    for (qint64 id : userIds) {
        if (seen.contains(id))
            continue;
        seen.append(id);
        push(id, code, message);
    }
}

QList<qint64> PushHub::onlineUsers() const {
    return m_byUser.keys();
}

int PushHub::connectionCount(qint64 userId) const {
    return m_byUser.value(userId).size();
}

void PushHub::closeToken(const QString &tokenDigest) {
    // Collected first and closed afterwards, so that a remove() set off by a close cannot change
    // the map during the walk.
    QList<QPointer<QWebSocket>> doomed;
    for (const auto &list : std::as_const(m_byUser)) {
        for (const Connection &c : list) {
            if (c.tokenDigest == tokenDigest)
                doomed.append(c.socket);
        }
    }
    for (const auto &s : doomed) {
        if (s)
            s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("session ended"));
    }
}

void PushHub::closeUser(qint64 userId) {
    // A copy, for the same reason as in closeToken(); an unknown user gives an empty list.
    const QList<Connection> conns = m_byUser.value(userId);
    for (const Connection &c : conns) {
        if (c.socket)
            c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("session ended"));
    }
}

/*
 * Sends JSON frames to a user's open sockets and stores the ones that reach no socket as
 * pending_pushes rows. push() serialises the message once, tries the user's connections and falls
 * back to keep(); add() registers a socket and then replays the stored rows through deliverKept().
 * m_byUser is the state they share, so remove() has to run when a socket disconnects, or the user
 * still counts as online.
 */
#include "PushHub.h"

#include "Database.h"
#include "Users.h"

#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPush, "quorix.devserver.push")

namespace {
// What the history gives back anyway is not kept: a client reads missed messages from there.
bool keptWhileAway(const QString &code) {
    return code != QLatin1String("Chatting") && code != QLatin1String("LaunchGroup") &&
           code != QLatin1String("440");
}
} // namespace

void PushHub::add(qint64 userId, const QString &tokenDigest, QWebSocket *socket) {
    m_byUser[userId].append(Connection{socket, tokenDigest});
    deliverKept(userId, socket);
}

void PushHub::keep(qint64 userId, const QString &code, const QString &frame) {
    if (!m_db || !keptWhileAway(code))
        return;
    // A failed insert loses this one push and is only logged, so push() does not throw because of
    // the database.
    try {
        m_db->run(QStringLiteral(
                      "INSERT INTO pending_pushes (user_id, code, message, created_ms) VALUES (?, ?, ?, ?)"),
                  {userId, code, frame, Users::nowMs()});
    } catch (...) {
        qCWarning(lcPush) << "could not keep a push for user" << userId;
    }
}

void PushHub::deliverKept(qint64 userId, QWebSocket *socket) {
    if (!m_db)
        return;
    try {
        // Expiry covers the rows of all users, not just this one, so pushes for someone who stays
        // away are cleared when anybody connects.
        m_db->run(QStringLiteral("DELETE FROM pending_pushes WHERE created_ms < ?"),
                  {Users::nowMs() - KeepMs});
        const QList<QVariantMap> kept = m_db->rows(
            QStringLiteral("SELECT id, message FROM pending_pushes WHERE user_id = ? ORDER BY id"), {userId});
        if (kept.isEmpty())
            return;
        for (const QVariantMap &row : kept)
            socket->sendTextMessage(row.value(QStringLiteral("message")).toString());
        // Rows are deleted only after they were handed to the socket, and only up to the last id
        // read, so a row added later stays. If this delete fails, the same pushes can be sent
        // again on the next connection.
        m_db->run(QStringLiteral("DELETE FROM pending_pushes WHERE user_id = ? AND id <= ?"),
                  {userId, kept.last().value(QStringLiteral("id"))});
        qCInfo(lcPush) << "sent user" << userId << kept.size() << "push(es) kept while away";
    } catch (...) {
        qCWarning(lcPush) << "could not send the pushes kept for user" << userId;
    }
}

void PushHub::remove(QWebSocket *socket) {
    for (auto it = m_byUser.begin(); it != m_byUser.end();) {
        // Entries whose socket was already destroyed (a null QPointer) are dropped as well. Users
        // left without entries are erased because onlineUsers() returns the bare keys.
        it->removeIf([socket](const Connection &c) { return c.socket.isNull() || c.socket == socket; });
        if (it->isEmpty())
            it = m_byUser.erase(it);
        else
            ++it;
    }
}

void PushHub::push(qint64 userId, const QString &code, const QJsonObject &message) {
    QJsonObject frame;
    frame.insert(QStringLiteral("code"), code);
    frame.insert(QStringLiteral("message"), message);
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    const auto it = m_byUser.constFind(userId);
    if (it == m_byUser.constEnd()) {
        keep(userId, code, text);
        return;
    }
    // Copy: sending may not re-enter, but a closed socket must not invalidate the walk.
    const QList<Connection> conns = *it;
    bool sent = false;
    for (const Connection &c : conns) {
        if (c.socket && c.socket->isValid()) {
            c.socket->sendTextMessage(text);
            sent = true;
        }
    }
    // Only closing connections (their end not handled yet): the user is away already.
    if (!sent)
        keep(userId, code, text);
}

void PushHub::pushAll(const QList<qint64> &userIds, const QString &code, const QJsonObject &message) {
    QList<qint64> seen;
    for (qint64 id : userIds) {
        // A user listed twice gets the message once: ids 3, 5, 3 push to 3, then 5.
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
    // Sockets are collected first and closed afterwards, because a close can lead to remove(),
    // which edits the m_byUser being walked here.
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
    const QList<Connection> conns = m_byUser.value(userId);
    for (const Connection &c : conns) {
        if (c.socket)
            c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("session ended"));
    }
}

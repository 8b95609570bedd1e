#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

class Database;
class KitSigner;
class QTimer;
class QWebSocket;
class Users;

// The calling kit's service at "/callkit": a kit signs in with the application
// id, its kit user id ("<mobile>_<id>") and the signature this server issued;
// the service then rings the callee, relays offers, answers and ICE candidates
// between the two sides of a call, and tells both how the call went. It holds
// no media; the one thing it stores is a log line per call.
//
// Frames are JSON text objects with a "type". From a kit: login, setSelfInfo,
// call (seq, callee, media, userData), accept, reject, cancel, hangup (callId),
// signal (callId plus sdp or ice), logout, ping. To a kit: login, calling or
// callFailed (seq), incoming, answered, signal, ended (callId, reason, seconds
// once answered), pong.
class CallService : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        int ringMs = 45000;
        // How long a side of a call may be without a connection before the call ends.
        int goneMs = 10000;
    };

    CallService(Database &db, Users &users, const KitSigner &signer, Timeouts timeouts,
                QObject *parent = nullptr);
    ~CallService() override;

    static constexpr const char *kPath = "/callkit";
    static constexpr qint64 kMaxFrame = 64 * 1024;
    // A kit pings every 5 s; silence this long means the connection is dead.
    static constexpr int kIdleMs = 15000;

    // Takes over a connection opened at kPath.
    void adopt(QWebSocket *socket);

private:
    struct Call;
    struct Session;

    void onFrame(QWebSocket *socket, const QByteArray &frame);
    void onLogin(QWebSocket *socket, const QJsonObject &frame);
    void onCall(qint64 userId, const QJsonObject &frame);
    void onAccept(qint64 userId, Call &call);
    void onSignal(qint64 userId, Call &call, const QJsonObject &frame);
    void onDisconnected(QWebSocket *socket);
    void leave(qint64 userId, const QString &reasonIfAnswered);

    void send(qint64 userId, const QJsonObject &frame);
    static void sendTo(QWebSocket *socket, const QJsonObject &frame);
    QJsonObject incomingFrame(const Call &call) const;
    // Tells both sides, writes the log line and forgets the call.
    void end(const QString &callId, const QString &reason, qint64 byUserId);
    Call *callOf(qint64 userId) const;
    Call *ownCall(qint64 userId, const QJsonObject &frame) const;

    Database &m_db;
    Users &m_users;
    const KitSigner &m_signer;
    Timeouts m_timeouts;
    // Signed-in users and their one connection; a new sign-in replaces the old one.
    QHash<qint64, QWebSocket *> m_online;
    QHash<QWebSocket *, std::shared_ptr<Session>> m_sessions;
    QHash<QString, std::shared_ptr<Call>> m_calls;
    QHash<qint64, QString> m_callOfUser;
};

/*
 * Accepts WebSocket connections, checks who they belong to and passes their frames on.
 * onNewConnection() gives sockets on a path registered with addPath() to their own handler; the
 * others must present a token that authenticates as the claimed user before they join the push
 * hub. From then on watchIdle() closes the socket after silence and dispatch() forwards text and
 * binary frames to the frame handler. A disconnect takes the socket out of the hub and deletes it.
 */
#include "SocketFront.h"

#include "ApiError.h"
#include "PasswordHasher.h"
#include "PushHub.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

Q_LOGGING_CATEGORY(lcWs, "quorix.devserver.ws")

SocketFront::SocketFront(PushHub &hub, Authenticator authenticate, FrameHandler onFrame, int idleTimeoutMs,
                         QObject *parent)
    : QObject(parent), m_hub(hub), m_authenticate(std::move(authenticate)), m_onFrame(std::move(onFrame)),
      m_idleTimeoutMs(idleTimeoutMs) {}

bool SocketFront::listen(const QString &host, quint16 port, const QSslConfiguration *tls, QString *error) {
    m_server =
        new QWebSocketServer(QStringLiteral("quorix-devserver"),
                             tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode, this);
    // The certificate has to be set before listen(), since a client may start its handshake as
    // soon as the port is open.
    if (tls)
        m_server->setSslConfiguration(*tls);
    connect(m_server, &QWebSocketServer::newConnection, this, &SocketFront::onNewConnection);
    if (!m_server->listen(QHostAddress(host), port)) {
        *error = m_server->errorString();
        return false;
    }
    return true;
}

// Reports the port really bound, which matters when listen() was asked for port 0 and the system
// chose one; 0 before listen().
quint16 SocketFront::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void SocketFront::onNewConnection() {
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // Adopted sockets skip everything below, including the size limits, the idle watch and the
        // deletion on disconnect, so the handler has to take care of these itself.
        if (const auto other = m_paths.find(socket->requestUrl().path()); other != m_paths.end()) {
            other.value()(socket);
            continue;
        }
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(kMaxFrame);
        // The frame limit alone would not be enough: a message may be put together from many small
        // frames.
        socket->setMaxAllowedIncomingMessageSize(kMaxFrame);
        // Connected before the token check so that refused sockets are deleted too; for them the
        // hub has no entry and remove() changes nothing for this socket.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_hub.remove(socket);
            socket->deleteLater();
        });

        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        bool idOk = false;
        const qint64 claimed = query.queryItemValue(QStringLiteral("userId")).toLongLong(&idOk);
        const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        qint64 owner = 0;
        try {
            // If this throws an ApiError, owner stays 0 and the connection is refused below.
            owner = token.isEmpty() ? 0 : m_authenticate(token);
        } catch (const ApiError &e) {
            qCWarning(lcWs) << "could not check a connection's token:" << e.message;
        }
        // The claimed id must match the token's owner: userId=7 with a token of user 9 is refused.
        if (url.path() != QLatin1String("/socket.io") || !idOk || owner <= 0 || owner != claimed) {
            qCInfo(lcWs) << "refused a connection for path" << url.path() << "user" << claimed;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorized"));
            continue;
        }
        m_hub.add(owner, PasswordHasher::tokenDigest(token), socket);
        watchIdle(socket);
        qCInfo(lcWs) << "user" << owner << "connected;" << m_hub.connectionCount(owner) << "connection(s)";
        // The handlers capture the authenticated owner, so a frame is attributed to that user
        // whatever it contains.
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, owner](const QString &text) { dispatch(owner, text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, owner](const QByteArray &data) { dispatch(owner, data); });
    }
}

void SocketFront::watchIdle(QWebSocket *socket) {
    // A client sends a heartbeat every few seconds, so a long silence means a
    // peer that is gone or one that only holds the connection. Pings the
    // client sends are answered inside Qt without a signal and do not count.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeoutMs);
    connect(idle, &QTimer::timeout, socket, [socket] {
        qCInfo(lcWs) << "closing a connection silent for too long";
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("idle"));
        // A peer that is really gone never answers the close.
        QTimer::singleShot(kCloseGraceMs, socket, &QWebSocket::abort);
    });
    // start() on a running timer begins the interval anew. Frame signals are used instead of
    // message signals, so a long message arriving in pieces counts as activity.
    const auto heard = [idle] { idle->start(); };
    connect(socket, &QWebSocket::textFrameReceived, idle, heard);
    connect(socket, &QWebSocket::binaryFrameReceived, idle, heard);
    connect(socket, &QWebSocket::pong, idle, heard);
    idle->start();
}

void SocketFront::dispatch(qint64 userId, const QByteArray &frame) {
    // An exception must not leave a Qt slot: it would end the whole server.
    try {
        m_onFrame(userId, frame);
    } catch (const ApiError &e) {
        qCWarning(lcWs) << "frame of user" << userId << "failed:" << e.message;
    } catch (const std::exception &e) {
        qCWarning(lcWs) << "frame of user" << userId << "failed:" << e.what();
    }
}

#include "SocketFront.h"

#include "ApiError.h"
#include "PasswordHasher.h"
#include "PushHub.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

Q_LOGGING_CATEGORY(lcWs, "quorix.devserver.ws")

SocketFront::SocketFront(PushHub &hub, Authenticator authenticate, FrameHandler onFrame, QObject *parent)
    : QObject(parent), m_hub(hub), m_authenticate(std::move(authenticate)), m_onFrame(std::move(onFrame)) {}

bool SocketFront::listen(const QString &host, quint16 port, const QSslConfiguration *tls, QString *error) {
    m_server =
        new QWebSocketServer(QStringLiteral("quorix-devserver"),
                             tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode, this);
    if (tls)
        m_server->setSslConfiguration(*tls);
    connect(m_server, &QWebSocketServer::newConnection, this, &SocketFront::onNewConnection);
    if (!m_server->listen(QHostAddress(host), port)) {
        *error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 SocketFront::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void SocketFront::onNewConnection() {
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(kMaxFrame);
        socket->setMaxAllowedIncomingMessageSize(kMaxFrame);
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
            owner = token.isEmpty() ? 0 : m_authenticate(token);
        } catch (const ApiError &e) {
            qCWarning(lcWs) << "could not check a connection's token:" << e.message;
        }
        if (url.path() != QLatin1String("/socket.io") || !idOk || owner <= 0 || owner != claimed) {
            qCInfo(lcWs) << "refused a connection for path" << url.path() << "user" << claimed;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorized"));
            continue;
        }
        m_hub.add(owner, PasswordHasher::tokenDigest(token), socket);
        qCInfo(lcWs) << "user" << owner << "connected;" << m_hub.connectionCount(owner) << "connection(s)";
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, owner](const QString &text) { dispatch(owner, text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, owner](const QByteArray &data) { dispatch(owner, data); });
    }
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

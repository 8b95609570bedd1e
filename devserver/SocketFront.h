#pragma once

#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <functional>

class QWebSocketServer;
class QWebSocket;
class PushHub;

// "/socket.io?userId=&token=": admits a connection only when the token belongs
// to that user, registers it with the push hub, hands each frame on, and
// closes a connection that has gone silent.
class SocketFront : public QObject {
    Q_OBJECT
public:
    using Authenticator = std::function<qint64(const QString &token)>;
    using FrameHandler = std::function<void(qint64 userId, const QByteArray &frame)>;

    // A connection that sends no frame for idleTimeoutMs is closed.
    SocketFront(PushHub &hub, Authenticator authenticate, FrameHandler onFrame, int idleTimeoutMs,
                QObject *parent = nullptr);

    // Connections to `path` are handed to `adopt` as they are, without the token check.
    void addPath(const QString &path, std::function<void(QWebSocket *)> adopt) {
        m_paths.insert(path, std::move(adopt));
    }

    bool listen(const QString &host, quint16 port, const QSslConfiguration *tls, QString *error);
    quint16 port() const;

    static constexpr qint64 kMaxFrame = 256 * 1024;
    // How long a connection closed for silence may take to answer the close.
    static constexpr int kCloseGraceMs = 5000;

private:
    void onNewConnection();
    void dispatch(qint64 userId, const QByteArray &frame);
    void watchIdle(QWebSocket *socket);

    PushHub &m_hub;
    Authenticator m_authenticate;
    FrameHandler m_onFrame;
    int m_idleTimeoutMs;
    QWebSocketServer *m_server = nullptr;
    QHash<QString, std::function<void(QWebSocket *)>> m_paths;
};

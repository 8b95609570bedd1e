#pragma once

#include <QObject>
#include <QSslConfiguration>
#include <functional>

class QWebSocketServer;
class QWebSocket;
class PushHub;

// "/socket.io?userId=&token=": admits a connection only when the token belongs
// to that user, registers it with the push hub, and hands each frame on.
class SocketFront : public QObject {
    Q_OBJECT
public:
    using Authenticator = std::function<qint64(const QString &token)>;
    using FrameHandler = std::function<void(qint64 userId, const QByteArray &frame)>;

    SocketFront(PushHub &hub, Authenticator authenticate, FrameHandler onFrame, QObject *parent = nullptr);

    bool listen(const QString &host, quint16 port, const QSslConfiguration *tls, QString *error);
    quint16 port() const;

    static constexpr qint64 kMaxFrame = 256 * 1024;

private:
    void onNewConnection();
    void dispatch(qint64 userId, const QByteArray &frame);

    PushHub &m_hub;
    Authenticator m_authenticate;
    FrameHandler m_onFrame;
    QWebSocketServer *m_server = nullptr;
};

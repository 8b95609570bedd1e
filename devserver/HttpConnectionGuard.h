#pragma once

#include <QObject>
#include <QTimer>

class QTcpSocket;

// Watches one REST connection for QtHttpServer, which has no time-outs:
// closes the connection after a silence.
class HttpConnectionGuard : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `socket`.
    HttpConnectionGuard(QTcpSocket *socket, int idleTimeoutMs);

private:
    QTcpSocket *m_socket;
    QTimer m_idle;
};

#include "HttpListener.h"

#include <QSslSocket>
#include <QTcpSocket>

HttpListener::HttpListener(Prepare prepare, std::optional<QSslConfiguration> tls, QObject *parent)
    : QTcpServer(parent), m_prepare(std::move(prepare)), m_tls(std::move(tls)) {}

void HttpListener::incomingConnection(qintptr descriptor) {
    if (!m_tls) {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        m_prepare(socket);
        addPendingConnection(socket);
        return;
    }
    // The TLS socket is made here rather than by QSslServer so that it is
    // prepared before its handshake: the idle time-out covers a client that
    // never finishes one.
    auto *socket = new QSslSocket(this);
    socket->setSslConfiguration(*m_tls);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    m_prepare(socket);
    // Until it is handed over, a socket whose handshake fails is ours to delete.
    const QMetaObject::Connection dropped =
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(
        socket, &QSslSocket::encrypted, this,
        [this, socket, dropped] {
            disconnect(dropped);
            addPendingConnection(socket);
        },
        Qt::SingleShotConnection);
    socket->startServerEncryption();
}

#include "HttpConnectionGuard.h"

#include <QTcpSocket>

HttpConnectionGuard::HttpConnectionGuard(QTcpSocket *socket, int idleTimeoutMs)
    : QObject(socket), m_socket(socket) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    // Nothing is lost by cutting an idle connection: requests are handled as
    // they complete, so none is under way while the connection is silent.
    connect(&m_idle, &QTimer::timeout, m_socket, &QAbstractSocket::abort);
    connect(m_socket, &QIODevice::bytesWritten, &m_idle, qOverload<>(&QTimer::start));
    connect(m_socket, &QIODevice::readyRead, &m_idle, qOverload<>(&QTimer::start));
    m_idle.start();
}

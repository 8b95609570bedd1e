/*
 * Speaks HTTP by hand over a blocking socket, plain or TLS. open() connects and empties the
 * buffer, send() writes raw bytes, and readResponse() cuts one response at a time off the front of
 * m_buffer, leaving surplus bytes for the next call. send(), readResponse() and waitClosed() use
 * the socket unchecked, so open() has to come first.
 */
#include "RawHttpConnection.h"

#include <QDeadlineTimer>
#include <QSslSocket>
#include <QUrl>

// The first line with that name decides; a later header of the same name is not looked at.
bool RawHttpConnection::Response::hasHeader(const QByteArray &name, const QByteArray &value) const {
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().compare(value, Qt::CaseInsensitive) == 0;
    }
    return false;
}

bool RawHttpConnection::open(const QString &baseUrl, const std::optional<QSslConfiguration> &tls) {
    const QUrl url(baseUrl);
    m_buffer.clear();
    if (tls) {
        auto socket = std::make_unique<QSslSocket>();
        socket->setSslConfiguration(*tls);
        socket->connectToHostEncrypted(url.host(), quint16(url.port()));
        const bool ok = socket->waitForEncrypted(60000);
        // The socket is kept even when the handshake failed, so a test can go on to watch it
        // close.
        m_socket = std::move(socket);
        return ok;
    }
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(url.host(), quint16(url.port()));
    return m_socket->waitForConnected(60000);
}

void RawHttpConnection::send(const QByteArray &bytes) {
    m_socket->write(bytes);
    while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (!m_socket->waitForBytesWritten(60000))
            break;
    }
}

RawHttpConnection::Response RawHttpConnection::readResponse(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            Response r;
            r.head = m_buffer.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray &line : r.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // With a head of 60 bytes and Content-Length 5, the response is complete at 60 + 4 + 5
            // = 69 buffered bytes, the 4 being the blank-line separator. Without that header the
            // length stays 0 and the body is empty.
            if (m_buffer.size() >= headEnd + 4 + length) {
                r.body = m_buffer.mid(headEnd + 4, length);
                m_buffer.remove(0, headEnd + 4 + length);
                r.status = r.head.split(' ').value(1).toInt();
                return r;
            }
        }
        if (deadline.hasExpired())
            return {};
        // Gives up only when the wait failed and no bytes are pending, so data that came just
        // before the server closed is still read.
        if (!m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
            m_socket->bytesAvailable() == 0)
            return {};
        m_buffer += m_socket->readAll();
    }
}

bool RawHttpConnection::waitClosed(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_socket->readAll();
    }
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

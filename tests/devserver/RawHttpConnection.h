#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <optional>

// A bare TCP (or TLS) connection to the REST port, for what an HTTP client
// library never does: stay silent, stop half-way through a head, or declare
// a body and not send it.
class RawHttpConnection {
public:
    struct Response {
        int status = 0; // 0 when no complete response came
        QByteArray head;
        QByteArray body;
        bool hasHeader(const QByteArray &name, const QByteArray &value) const;
    };

    // With `tls`, waits for the handshake too.
    bool open(const QString &baseUrl, const std::optional<QSslConfiguration> &tls = std::nullopt);
    void send(const QByteArray &bytes);
    // One response with a Content-Length body, as the devserver sends them.
    Response readResponse(int timeoutMs = 60000);
    // True once the server has closed the connection; what it sends meanwhile is dropped.
    bool waitClosed(int timeoutMs = 60000);
    bool isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

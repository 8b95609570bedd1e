#pragma once

#include <QSslConfiguration>
#include <QTcpServer>
#include <functional>
#include <optional>

class QTcpSocket;

// The listening socket of the REST port, plain or TLS. Each connection goes
// through `prepare` before QtHttpServer gets it, so whatever is connected to
// the socket there runs ahead of QtHttpServer's own reading.
class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    using Prepare = std::function<void(QTcpSocket *socket)>;

    HttpListener(Prepare prepare, std::optional<QSslConfiguration> tls, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Prepare m_prepare;
    std::optional<QSslConfiguration> m_tls;
};

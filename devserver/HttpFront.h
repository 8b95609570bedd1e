#pragma once

#include "Router.h"

#include <QAbstractHttpServer>
#include <QSslConfiguration>
#include <functional>

// The REST side: every request goes through one dispatch that caps the body,
// checks the session token, decodes JSON and always answers with the envelope,
// also for unknown paths and methods (never an HTML error page). Each
// connection is watched by an HttpConnectionGuard (idle time-out, early
// refusal of oversized requests).
class HttpFront : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Authenticator = std::function<qint64(const QString &token)>;

    HttpFront(Router &router, Authenticator authenticate, qint64 maxUpload, int idleTimeoutMs,
              QObject *parent = nullptr);

    // Hides QAbstractHttpServer::listen, whose connections would go unguarded.
    bool listen(const QString &host, quint16 port, const QSslConfiguration *tls, QString *error);
    quint16 port() const;

    void setFallbackBaseUrl(const QString &baseUrl) { m_fallbackBaseUrl = baseUrl; }

    // The largest body a request for `path` may carry, and the refusal of a bigger one.
    qint64 bodyCap(const QString &path) const;
    ApiReply tooLarge(const QString &path) const;

    static QByteArray header(const QHttpServerRequest &request, const QByteArray &name);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    ApiReply dispatch(const QHttpServerRequest &request);
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const ApiReply &reply);
    QString baseUrlFor(const QHttpServerRequest &request) const;

    Router &m_router;
    Authenticator m_authenticate;
    qint64 m_maxUpload;
    int m_idleTimeoutMs;
    bool m_tls = false;
    QTcpServer *m_listener = nullptr;
    QString m_fallbackBaseUrl;
};

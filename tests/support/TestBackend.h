// TestBackend: a scriptable backend for tests. A loopback HTTP server answers each path from
// a table (status, body, content type; optionally held back until the test releases it) and
// records every request; a loopback WebSocket server records connections and frames.
// Unknown paths get 404 with a JSON body.
#pragma once

#include <QPointer>
#include <QTcpSocket>

#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <list>
#include <memory>

class QWebSocket;
class QWebSocketServer;

namespace quorix::test {

class TestBackend : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    struct Request
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QJsonObject json() const;
    };

    explicit TestBackend(QObject *parent = nullptr);
    ~TestBackend() override;

    // Listens on 127.0.0.1 (HTTP and WebSocket) on free ports; false on failure.
    bool start();
    QUrl baseUrl() const;
    QUrl wsUrl() const;

    // Every request to path (without query) gets reply from now on.
    void on(const QString &path, const Reply &reply);
    void onJson(const QString &path, const QJsonObject &body, int status = 200);
    // Every request to path is answered by handler from its request (not when held: a held
    // request gets the table's reply).
    void onRequest(const QString &path, std::function<Reply(const Request &)> handler);
    // Requests to path wait unanswered until release(path).
    void hold(const QString &path);
    void release(const QString &path);

    QList<Request> requests() const { return m_requests; }
    QList<Request> requests(const QString &path) const;
    int count(const QString &path) const { return int(requests(path).size()); }
    int heldCount() const { return int(m_held.size()); }
    void clearRequests() { m_requests.clear(); }

    // WebSocket side.
    QList<QUrl> wsConnections() const { return m_wsConnections; }
    QStringList wsFrames() const { return m_wsFrames; }
    void wsSendToAll(const QString &text);
    // Closes every open WebSocket from the server side, as a server restart would.
    void wsCloseAll();
    int wsOpenCount() const { return int(m_sockets.size()); }

signals:
    void requestReceived(const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(const QString &path, QHttpServerResponder &responder);

    struct Held
    {
        QString path;
        QHttpServerResponder responder;
        QPointer<QTcpSocket> socket;
    };

    quint16 m_port = 0;
    QHash<QString, Reply> m_replies;
    QHash<QString, std::function<Reply(const Request &)>> m_handlers;
    QSet<QString> m_holding;
    std::list<Held> m_held;
    QList<Request> m_requests;

    QWebSocketServer *m_ws;
    QList<QWebSocket *> m_sockets;
    QList<QUrl> m_wsConnections;
    QStringList m_wsFrames;
};

} // namespace quorix::test

/*
 * Serves HTTP and WebSocket clients on two loopback ports from what a test has scripted. Each HTTP
 * request is recorded first, then parked if its path is held, else given to the path's handler,
 * else answered from the reply table; release() answers the parked ones from that table. WebSocket
 * clients stay in a list while connected, so a test can send to them or close them together.
 * start() must have succeeded before the URLs are asked for, because the ports are chosen there.
 */
#include "TestBackend.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QWebSocket>
#include <QWebSocketServer>

namespace quorix::test {

// HTTP header names ignore case, hence the comparison. The first match wins, and a missing header
// gives the same empty array as one without a value; hasHeader() tells the two apart.
QByteArray TestBackend::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool TestBackend::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A body that is not valid JSON, or is not an object, gives an empty object.
QJsonObject TestBackend::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

TestBackend::TestBackend(QObject *parent)
    : QAbstractHttpServer(parent)
    , m_ws(new QWebSocketServer(QStringLiteral("test-backend"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_ws, &QWebSocketServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QWebSocket *socket = m_ws->nextPendingConnection()) {
            socket->setParent(this);
            m_sockets.append(socket);
            m_wsConnections.append(socket->requestUrl());
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this](const QString &text) { m_wsFrames.append(text); });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                // Taken off the list before it is deleted, so wsSendToAll() never meets a dead
                // socket.
                m_sockets.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
}

TestBackend::~TestBackend()
{
    // Unanswered requests get an error instead of a hanging client.
    for (auto &held : m_held)
        if (held.socket) // a client that gave up (a time-out) closed its connection
            held.responder.write(QHttpServerResponder::StatusCode::ServiceUnavailable);
}

bool TestBackend::start()
{
    // Port 0 lets the system pick a free one; listen() returns the port taken, or 0 on failure.
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        return false;
    return m_ws->listen(QHostAddress::LocalHost, 0);
}

QUrl TestBackend::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl TestBackend::wsUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io").arg(m_ws->serverPort()));
}

void TestBackend::on(const QString &path, const Reply &reply)
{
    m_replies.insert(path, reply);
}

void TestBackend::onJson(const QString &path, const QJsonObject &body, int status)
{
    on(path, Reply{status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json"});
}

void TestBackend::onRequest(const QString &path, std::function<Reply(const Request &)> handler)
{
    m_handlers.insert(path, std::move(handler));
}

void TestBackend::hold(const QString &path)
{
    m_holding.insert(path);
}

void TestBackend::release(const QString &path)
{
    // Lifted first, so later requests are answered at once. The parked ones get the table's reply
    // as it stands now, which may have been scripted after they arrived. Entries whose client has
    // gone are dropped unanswered.
    m_holding.remove(path);
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->path == path) {
            if (it->socket)
                answer(path, it->responder);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
}

QList<TestBackend::Request> TestBackend::requests(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void TestBackend::wsSendToAll(const QString &text)
{
    for (QWebSocket *socket : std::as_const(m_sockets))
        socket->sendTextMessage(text);
}

void TestBackend::wsCloseAll()
{
    // Loops over a copy, since closing a socket can run the disconnected handler, which removes it
    // from m_sockets.
    const QList<QWebSocket *> sockets = m_sockets;
    for (QWebSocket *socket : sockets)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

bool TestBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request recorded;
    // The enum's key is spelled like "Get", so it is put in capitals and recorded as "GET".
    recorded.method =
        QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()))).toUpper();
    recorded.path = request.url().path();
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();
    m_requests.append(recorded);

    QHttpServerResponder responder = makeResponder(request, socket);
    if (m_holding.contains(recorded.path)) {
        m_held.push_back(Held{recorded.path, std::move(responder), socket});
    } else if (auto handler = m_handlers.constFind(recorded.path); handler != m_handlers.constEnd()) {
        const Reply reply = (*handler)(recorded);
        responder.write(reply.body, reply.contentType.constData(), QHttpServerResponder::StatusCode(reply.status));
    } else {
        answer(recorded.path, responder);
    }
    // Also sent for a request that was parked, so a test can wait for its arrival before releasing
    // it.
    emit requestReceived(recorded.path);
    return true;
}

void TestBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void TestBackend::answer(const QString &path, QHttpServerResponder &responder)
{
    auto it = m_replies.constFind(path);
    if (it == m_replies.constEnd()) {
        responder.write(QByteArray(R"({"code":404,"message":"no route in test backend"})"), "application/json",
                        QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    responder.write(it->body, it->contentType.constData(), QHttpServerResponder::StatusCode(it->status));
}

} // namespace quorix::test

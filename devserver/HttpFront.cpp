/*
 * Turns each HTTP request into one handler call and one written reply. Once listen() has opened
 * the port, every accepted socket gets an HttpConnectionGuard, which asks back here for the body
 * cap and the refusal text. handleRequest() runs dispatch(), which finds the route, checks size
 * and access, decodes JSON and calls the handler; failures thrown on the way become error replies
 * before respond() writes the result. The scheme recorded by listen() later shapes the base
 * address that dispatch() hands to handlers.
 */
#include "HttpFront.h"

#include "ApiError.h"
#include "HttpConnectionGuard.h"
#include "HttpListener.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QWebSocket>

// Shares its category name with the connection guard, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcHttp, "quorix.devserver.http")

namespace {
// JSON requests are small; anything bigger is a mistake or an attack.
constexpr qint64 kMaxJsonBody = 1024 * 1024;
// Multipart framing around an uploaded file.
constexpr qint64 kMultipartOverhead = 64 * 1024;

// Compared exactly, so this one path gets the larger cap, its own refusal text and no JSON
// decoding.
const QString kUploadPath = QStringLiteral("/corvale/file/upload");

QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}
} // namespace

HttpFront::HttpFront(Router &router, Authenticator authenticate, qint64 maxUpload, int idleTimeoutMs,
                     QObject *parent)
    : QAbstractHttpServer(parent), m_router(router), m_authenticate(std::move(authenticate)),
      m_maxUpload(maxUpload), m_idleTimeoutMs(idleTimeoutMs) {
    // QtHttpServer takes WebSocket upgrades on this port by itself; the
    // real-time channel has its own address, so turn these away at once
    // instead of leaving them queued and the client waiting.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("use the WebSocket address"));
            // The closing handshake still needs the event loop, so ownership leaves the
            // unique_ptr, which would otherwise destroy the socket at the end of this iteration.
            socket.release()->deleteLater();
        }
    });
}

// On failure `error` is written without a null check, so callers must pass a valid pointer.
bool HttpFront::listen(const QString &host, quint16 port, const QSslConfiguration *tls, QString *error) {
    m_tls = tls != nullptr;
    // The guard is a child of its socket and goes with it, so the bare new needs no owner here.
    auto *listener = new HttpListener(
        [this](QTcpSocket *socket) { new HttpConnectionGuard(socket, *this, m_idleTimeoutMs); },
        tls ? std::optional<QSslConfiguration>(*tls) : std::nullopt, this);
    if (!listener->listen(QHostAddress(host), port)) {
        *error = listener->errorString();
        delete listener;
        return false;
    }
    // Attached only once listening has succeeded, so a failed attempt leaves neither a bound
    // server nor a changed m_listener.
    bind(listener);
    m_listener = listener;
    return true;
}

quint16 HttpFront::port() const {
    return m_listener ? m_listener->serverPort() : 0;
}

qint64 HttpFront::bodyCap(const QString &path) const {
    // With a maxUpload of 10485760 an upload may carry 10485760 + 65536 = 10551296 bytes; other
    // paths stop at 1048576. A body of exactly the cap passes, since both checks refuse only what
    // is greater.
    return path == kUploadPath ? m_maxUpload + kMultipartOverhead : kMaxJsonBody;
}

ApiReply HttpFront::tooLarge(const QString &path) const {
    return ApiReply::error(ApiCode::TooLarge, path == kUploadPath ? QStringLiteral("文件过大，上传失败")
                                                                  : QStringLiteral("请求内容过大"));
}

// The first match wins, and an absent header looks the same as an empty one.
QByteArray HttpFront::header(const QHttpServerRequest &request, const QByteArray &name) {
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Stays in place when a handler throws a std::exception, so the client gets a plain 500 while
    // the details go only to the log.
    ApiReply reply = ApiReply::error(500, QStringLiteral("服务器内部错误"));
    try {
        reply = dispatch(request);
    } catch (const ApiError &e) {
        reply = ApiReply::error(e.code, e.message);
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << "handler failed:" << e.what();
    }
    respond(request, socket, reply);
    // True marks the request as answered; false would make QtHttpServer call missingHandler and a
    // second reply would be written.
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    respond(request, socket, ApiReply::error(ApiCode::NotFound, QStringLiteral("接口不存在")));
}

void HttpFront::respond(const QHttpServerRequest &request, QTcpSocket *socket, const ApiReply &reply) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reply.body(), reply.mimeType(),
                    static_cast<QHttpServerResponder::StatusCode>(reply.httpStatus()));
}

QString HttpFront::baseUrlFor(const QHttpServerRequest &request) const {
    // The Host header is how the client reached us; it only shapes addresses
    // handed back to that same client, so it is safe to echo if well-formed.
    static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9.\\-\\[\\]:]{1,255}$"));
    const QString host = QString::fromLatin1(header(request, "Host"));
    if (!host.isEmpty() && hostRe.match(host).hasMatch())
        return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
    return m_fallbackBaseUrl;
}

// Checks run from routing to size to access, and JSON is parsed last, so a caller without access
// is turned away before any parsing.
ApiReply HttpFront::dispatch(const QHttpServerRequest &request) {
    const QString path = request.url().path();
    const QByteArray method = methodName(request.method());
    const Router::Route *route = nullptr;
    QString tail;
    switch (m_router.find(method, path, &route, &tail)) {
    case Router::Match::NoPath:
        return ApiReply::error(ApiCode::NotFound, QStringLiteral("接口不存在"));
    case Router::Match::WrongMethod:
        return ApiReply::error(ApiCode::MethodNotAllowed, QStringLiteral("请求方法不支持"));
    case Router::Match::Found:
        break;
    }

    // The connection guard refuses oversized requests before they are read;
    // a chunked body may still pass it by up to its framing allowance.
    const bool isUpload = path == kUploadPath;
    if (request.body().size() > bodyCap(path))
        return tooLarge(path);

    // User id 0 and an empty token mean no session; they stay so on routes that don't require
    // sign-in, even if the client sent a token.
    ApiRequest req{request, 0, {}, {}, tail, request.query(), baseUrlFor(request)};

    if (route->access == Router::Access::LoopbackAdmin && !request.remoteAddress().isLoopback())
        return ApiReply::error(ApiCode::Forbidden, QStringLiteral("仅限本机管理"));

    if (route->access == Router::Access::SignedIn) {
        req.token = QString::fromLatin1(header(request, "TOKEN_IM")).trimmed();
        // An empty token skips the authenticator, and any result of 0 or less counts as not signed
        // in.
        req.userId = req.token.isEmpty() ? 0 : m_authenticate(req.token);
        if (req.userId <= 0)
            return ApiReply::error(ApiCode::Unauthorized, QStringLiteral("登录过期，请重新登录"));
    }

    // Bodies of other methods and of uploads stay undecoded; handlers find them only in the raw
    // request.
    if (method == "POST" && !isUpload) {
        const QByteArray raw = request.body();
        if (!raw.trimmed().isEmpty()) {
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
            // Valid JSON that isn't an object, such as [1], is refused too; a blank body never
            // gets here and leaves req.body as it was built.
            if (err.error != QJsonParseError::NoError || !doc.isObject())
                return ApiReply::error(ApiCode::BadRequest, QStringLiteral("请求格式错误"));
            req.body = JsonBody(doc.object());
        }
    }
    return route->handler(req);
}

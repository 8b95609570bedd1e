#include "HttpConnectionGuard.h"

#include "ApiError.h"
#include "ApiReply.h"
#include "HttpFront.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QUrl>

Q_LOGGING_CATEGORY(lcGuard, "quorix.devserver.http")

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v';
}

// Index just past the blank line that ends a head, or -1. Bare LF line ends
// count as well, as QtHttpServer accepts them.
qsizetype headEnd(const QByteArray &head, qsizetype from) {
    const qsizetype crlf = head.indexOf("\n\r\n", from);
    const qsizetype lf = head.indexOf("\n\n", from);
    if (crlf < 0)
        return lf < 0 ? -1 : lf + 2;
    if (lf < 0)
        return crlf + 3;
    return qMin(crlf + 3, lf + 2);
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case ApiCode::TooLarge:
        return "Payload Too Large";
    case ApiCode::HeadTooLarge:
        return "Request Header Fields Too Large";
    default:
        return "Bad Request";
    }
}
} // namespace

HttpConnectionGuard::HttpConnectionGuard(QTcpSocket *socket, const HttpFront &front, int idleTimeoutMs)
    : QObject(socket), m_socket(socket), m_front(front) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    // Nothing is lost by cutting an idle connection: requests are handled as
    // they complete, so none is under way while the connection is silent.
    connect(&m_idle, &QTimer::timeout, m_socket, &QAbstractSocket::abort);
    connect(m_socket, &QIODevice::bytesWritten, &m_idle, qOverload<>(&QTimer::start));
    // Connected before QtHttpServer connects (see HttpListener), so this slot
    // sees every new byte before QtHttpServer reads it.
    connect(m_socket, &QIODevice::readyRead, this, &HttpConnectionGuard::onReadyRead);
    m_idle.start();
}

void HttpConnectionGuard::onReadyRead() {
    m_idle.start();
    if (m_phase == Phase::Refused) {
        drain();
        return;
    }
    // QtHttpServer keeps a read transaction open from the first byte of a
    // request until the request is complete, and while one is open it has
    // read everything that had arrived. So without a transaction the unread
    // bytes start a new request, and within one they are all new (but for a
    // line end of chunk framing it may leave; counting that twice is harmless).
    if (!m_socket->isTransactionStarted()) {
        m_phase = Phase::Head;
        m_head.clear();
    }
    qint64 fresh = m_socket->bytesAvailable();
    if (m_phase == Phase::Head)
        fresh -= readHead(fresh);
    if (m_phase == Phase::Body && fresh > 0)
        countBody(fresh);
}

qint64 HttpConnectionGuard::readHead(qint64 fresh) {
    const QByteArray chunk = m_socket->peek(qMin(fresh, kMaxHead - m_head.size()));
    qsizetype skipped = 0;
    // QtHttpServer skips blank characters left over from a previous request.
    if (m_head.isEmpty()) {
        while (skipped < chunk.size() && isBlank(chunk[skipped]))
            ++skipped;
    }
    const qsizetype before = m_head.size();
    m_head.append(chunk.constData() + skipped, chunk.size() - skipped);
    const qsizetype end = headEnd(m_head, qMax<qsizetype>(0, before - 2));
    if (end < 0) {
        if (m_head.size() >= kMaxHead)
            refuse(ApiCode::HeadTooLarge,
                   ApiReply::error(ApiCode::HeadTooLarge, QStringLiteral("请求头过大")), -1);
        return fresh;
    }
    m_head.truncate(end);
    const qint64 used = skipped + (end - before);
    startBody();
    return used;
}

void HttpConnectionGuard::startBody() {
    const QList<QByteArray> lines = m_head.split('\n');
    const QList<QByteArray> requestLine = lines.first().simplified().split(' ');
    m_path = QUrl::fromEncoded(requestLine.value(1)).path();
    bool hasLength = false;
    bool chunked = false;
    quint64 declared = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        // The first Content-Length counts, as it does for QtHttpServer.
        if (name == "content-length" && !hasLength)
            declared = value.toULongLong(&hasLength);
        else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked = true;
    }

    const qint64 cap = m_front.bodyCap(m_path);
    if (chunked) {
        m_phase = Phase::Body;
        m_bodyLeft = -1;
        m_chunkedLeft = cap + kChunkFraming;
    } else if (hasLength && declared > quint64(cap)) {
        qCInfo(lcGuard) << "refused a request for" << m_path << "declaring" << declared << "bytes";
        // Nothing of the body has been read yet, so all of it is still to come.
        refuse(ApiCode::TooLarge, m_front.tooLarge(m_path), qint64(qMin(declared, quint64(kMaxDrain))));
    } else if (hasLength && declared > 0) {
        m_phase = Phase::Body;
        m_bodyLeft = qint64(declared);
    } else {
        m_phase = Phase::Done;
    }
    m_head.clear();
}

void HttpConnectionGuard::countBody(qint64 bytes) {
    if (m_bodyLeft >= 0) {
        m_bodyLeft -= bytes;
        // What follows belongs to the next request; it is looked at once
        // QtHttpServer has finished this one.
        if (m_bodyLeft <= 0)
            m_phase = Phase::Done;
        return;
    }
    m_chunkedLeft -= bytes;
    if (m_chunkedLeft < 0) {
        qCInfo(lcGuard) << "refused a chunked request for" << m_path << "that outgrew its cap";
        refuse(ApiCode::TooLarge, m_front.tooLarge(m_path), -1);
    }
}

void HttpConnectionGuard::refuse(int status, const ApiReply &reply, qint64 bodyStillComing) {
    m_phase = Phase::Refused;
    // QtHttpServer must not read another byte of this connection: it would
    // keep all of it. Its reading slot goes; this one stays to drop the rest.
    disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    connect(m_socket, &QIODevice::readyRead, this, &HttpConnectionGuard::onReadyRead);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();

    const QByteArray body = reply.body();
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                    "\r\nContent-Type: " + reply.mimeType() + "\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    m_drainLeft = bodyStillComing >= 0 ? bodyStillComing : kMaxDrain;
    drain();
}

void HttpConnectionGuard::drain() {
    while (m_drainLeft > 0 && m_socket->bytesAvailable() > 0) {
        const qint64 skipped = m_socket->skip(qMin(m_socket->bytesAvailable(), m_drainLeft));
        if (skipped <= 0)
            break;
        m_drainLeft -= skipped;
    }
    // The answer says Connection: close, so closing is left to the client (or
    // to the idle time-out): closing here could cross the last bytes of the
    // body still on their way, and a client that sees the connection end
    // before it has read the answer takes it for a failed request. More than
    // the request can bring is another matter.
    if (m_socket->bytesAvailable() > 0)
        m_socket->abort();
}

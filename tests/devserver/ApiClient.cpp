/*
 * Sends HTTP requests and blocks until each is answered or times out, so a test can assert on the
 * result in its next statement. Calls that take a path build their request in request(), which
 * adds the base address, token and any TLS settings, and hand the reply to finish(), which waits,
 * copies out the results and schedules the reply for deletion. fetch() takes a full address, so it
 * bypasses request() and sends no token. Waiting runs an event loop, so other objects on this
 * thread keep working meanwhile.
 */
#include "ApiClient.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>

QNetworkRequest ApiClient::request(const QString &path, const QString &token) const {
    QNetworkRequest req(QUrl(m_baseUrl + path));
    req.setRawHeader("TOKEN_IM", token.toLatin1());
    req.setRawHeader("Accept", "application/json");
    if (m_ssl)
        req.setSslConfiguration(*m_ssl);
    return req;
}

ApiClient::Reply ApiClient::finish(QNetworkReply *reply) {
    Reply r;
    QSignalSpy done(reply, &QNetworkReply::finished);
    // A reply that has already finished will not signal again, so it is checked first; waiting for
    // it would cost the full 60 s. After a timeout httpStatus stays 0 and code stays -1.
    if (!reply->isFinished() && !done.wait(60000)) {
        reply->abort();
        r.error = QNetworkReply::TimeoutError;
        reply->deleteLater();
        return r;
    }
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    // Only an object with a numeric code counts as an envelope. For other bodies code stays -1,
    // and the raw bytes remain available in body.
    if (doc.isObject() && doc.object().value(QStringLiteral("code")).isDouble()) {
        r.code = doc.object().value(QStringLiteral("code")).toInt();
        r.data = doc.object().value(QStringLiteral("data"));
        r.message = doc.object().value(QStringLiteral("message")).toString();
    }
    reply->deleteLater();
    return r;
}

ApiClient::Reply ApiClient::post(const QString &path, const QJsonObject &body, const QString &token) {
    return postRaw(path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

ApiClient::Reply ApiClient::postRaw(const QString &path, const QByteArray &body, const QString &token,
                                    const QByteArray &contentType) {
    QNetworkRequest req = request(path, token);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(m_nam.post(req, body));
}

ApiClient::Reply ApiClient::get(const QString &path, const QString &token) {
    return finish(m_nam.get(request(path, token)));
}

ApiClient::Reply ApiClient::send(const QByteArray &method, const QString &path, const QByteArray &body,
                                 const QString &token) {
    QNetworkRequest req = request(path, token);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return finish(m_nam.sendCustomRequest(req, method, body));
}

ApiClient::Reply ApiClient::upload(const QString &dir, const QByteArray &bytes, const QString &fileName,
                                   const QString &token, const QString &partName) {
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(partName, fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    part.setBody(bytes);
    multi->append(part);
    QNetworkRequest req = request(QStringLiteral("/corvale/file/upload?target=local&dir=") + dir, token);
    QNetworkReply *reply = m_nam.post(req, multi);
    // The manager does not take ownership of the multipart, which must live as long as the upload.
    // As a child of the reply it is deleted together with it, through deleteLater in finish().
    multi->setParent(reply);
    return finish(reply);
}

ApiClient::Reply ApiClient::fetch(const QString &url) {
    QNetworkRequest req{QUrl(url)};
    if (m_ssl)
        req.setSslConfiguration(*m_ssl);
    return finish(m_nam.get(req));
}

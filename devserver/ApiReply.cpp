/*
 * Holds either a JSON envelope or a raw body, filled by the static factories and turned into bytes
 * only when body() is called, with m_raw deciding which set of fields counts.
 */
#include "ApiReply.h"

#include <QJsonDocument>
#include <QJsonObject>

ApiReply ApiReply::ok(const QJsonValue &data, const QString &message) {
    ApiReply r;
    r.m_code = 200;
    r.m_data = data;
    r.m_message = message;
    return r;
}

ApiReply ApiReply::error(int code, const QString &message) {
    ApiReply r;
    r.m_code = code;
    r.m_message = message;
    return r;
}

// The code keeps its default of 200, so a raw reply has a success status.
ApiReply ApiReply::raw(QByteArray body, QByteArray mimeType) {
    ApiReply r;
    r.m_raw = true;
    r.m_rawBody = std::move(body);
    r.m_rawMime = std::move(mimeType);
    return r;
}

int ApiReply::httpStatus() const {
    switch (m_code) {
    case 200:
    case 400:
    case 401:
    case 403:
    case 404:
    case 405:
    case 409:
    case 413:
    case 431:
    case 429:
    case 500:
        return m_code;
    default:
        // A code outside the list, such as 440, goes out as HTTP 500, while the envelope still
        // carries 440.
        return 500;
    }
}

QByteArray ApiReply::body() const {
    if (m_raw)
        return m_rawBody;
    QJsonObject o;
    o.insert(QStringLiteral("code"), m_code);
    o.insert(QStringLiteral("data"), m_data);
    o.insert(QStringLiteral("message"), m_message);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray ApiReply::mimeType() const {
    return m_raw ? m_rawMime : QByteArrayLiteral("application/json; charset=utf-8");
}

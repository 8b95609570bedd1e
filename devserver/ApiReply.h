#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// The {"code","data","message"} envelope every REST reply uses, or a raw body
// for the file download.
class ApiReply {
public:
    static ApiReply ok(const QJsonValue &data = QJsonValue(),
                       const QString &message = QStringLiteral("成功"));
    static ApiReply error(int code, const QString &message);
    static ApiReply raw(QByteArray body, QByteArray mimeType);

    int code() const { return m_code; }
    // HTTP status mirrors the envelope code where it is a real status, so plain
    // HTTP clients (the upload helper) see a refusal as a failure as well.
    int httpStatus() const;
    QByteArray body() const;
    QByteArray mimeType() const;

private:
    int m_code = 200;
    QJsonValue m_data;
    QString m_message;
    bool m_raw = false;
    QByteArray m_rawBody;
    QByteArray m_rawMime;
};

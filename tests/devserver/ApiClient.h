#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>
#include <optional>

// A plain HTTP client for the tests: one request at a time, waited for with a
// generous timeout, the envelope decoded for the assertions.
class ApiClient {
public:
    struct Reply {
        int httpStatus = 0;
        int code = -1; // envelope code; -1 when the body was not an envelope
        QJsonValue data;
        QString message;
        QByteArray body;
        QByteArray contentType;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        bool isEnvelope() const { return code != -1; }
    };

    explicit ApiClient(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}
    void setSslConfiguration(const QSslConfiguration &c) { m_ssl = c; }

    Reply post(const QString &path, const QJsonObject &body, const QString &token = {});
    Reply postRaw(const QString &path, const QByteArray &body, const QString &token = {},
                  const QByteArray &contentType = "application/json; charset=utf-8");
    Reply get(const QString &path, const QString &token = {});
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body, const QString &token);
    Reply upload(const QString &dir, const QByteArray &bytes, const QString &fileName, const QString &token,
                 const QString &partName = QStringLiteral("fileName"));
    // GET of an absolute address (what upload handed back).
    Reply fetch(const QString &url);

private:
    Reply finish(QNetworkReply *reply);
    QNetworkRequest request(const QString &path, const QString &token) const;

    QString m_baseUrl;
    QNetworkAccessManager m_nam;
    std::optional<QSslConfiguration> m_ssl;
};

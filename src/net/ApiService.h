// ApiService: the one REST client. It joins the base address with a path, sends JSON with
// the session token in "TOKEN_IM", and reduces every reply to the envelope
// {"result", "data", "message"}. A reply with code 401 ends the session: one error toast,
// the stored token removed, and "/login" opened unless it is already the current route.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorix {

class Navigator;
class StorageService;
class ToastService;

class ApiService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ApiService is owned by the application")

public:
    ApiService(StorageService *storage, ToastService *toast, Navigator *navigator, QObject *parent = nullptr);

    void setBaseUrl(const QUrl &base);
    QUrl baseUrl() const { return m_base; }

    // Loads the stored "userToken" into the token field (absent stays absent).
    QCoro::Task<void> initializeToken();
    std::optional<QString> token() const { return m_token; }
    void setToken(const std::optional<QString> &token) { m_token = token; }

    // Both throw ApiError for a network failure or a reply that is not a JSON object.
    QCoro::Task<QVariantMap> post(QString path, QVariantMap body);
    QCoro::Task<QVariantMap> get(QString path, QVariantMap queryParams = {});

    // Reply handling on its own: parse, react to 401, build the envelope.
    QVariantMap handleResponse(const QByteArray &body);

    QNetworkAccessManager *network() const { return m_network; }

signals:
    // A 401 reply ended the session; the real-time channel listens to close itself.
    void sessionExpired();

private:
    QCoro::Task<QVariantMap> finish(QNetworkReply *reply);
    void onUnauthorized();

    QNetworkAccessManager *m_network;
    StorageService *m_storage;
    ToastService *m_toast;
    Navigator *m_navigator;
    QUrl m_base;
    std::optional<QString> m_token;
};

} // namespace quorix

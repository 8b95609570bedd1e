// ApiService: the one REST client. It joins the base address with a path, sends JSON with
// the session token in "TOKEN_IM", and reduces every reply to an ApiReply. A reply with code
// 401 ends the session: one error toast, the stored token removed, and sessionExpired()
// (the application opens the sign-in screen and closes the connection).
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include "net/ApiReply.h"

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace quorix {

class StorageService;
class ToastService;

class ApiService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ApiService is owned by the application")

public:
    ApiService(StorageService *storage, ToastService *toast, QObject *parent = nullptr);
    // Requests still in flight fail as abandoned, so no coroutine stays suspended on them.
    ~ApiService() override;

    static constexpr int DefaultTimeoutMs = 15'000;

    void setBaseUrl(const QUrl &base);
    // A request that has not finished after this long fails like a network error.
    void setRequestTimeout(int ms) { m_timeoutMs = ms; }
    QUrl baseUrl() const { return m_base; }

    // Loads the stored "userToken" into the token field (absent stays absent).
    QCoro::Task<void> initializeToken();
    std::optional<QString> token() const { return m_token; }
    void setToken(const std::optional<QString> &token) { m_token = token; }

    // The session the client is in; endSession() starts the next one. A reply to a request
    // sent in an earlier session is dropped (the request throws SessionEndedError), so
    // nothing a signed-out user asked for reaches the next user's session. Callers that wait
    // on anything else (an upload, a timer) compare session() before and after.
    quint64 session() const { return m_session; }
    void endSession();

    // Both throw ApiError for a network failure or a reply that is not a JSON object.
    QCoro::Task<ApiReply> post(QString path, QJsonObject body = {});
    QCoro::Task<ApiReply> get(QString path, QVariantMap queryParams = {});

    // Reply handling on its own: parse, react to 401, build the reply. sentToken is the token
    // the request carried: a 401 for an earlier session's token ends nothing.
    ApiReply handleResponse(const QByteArray &body, const std::optional<QString> &sentToken);
    ApiReply handleResponse(const QByteArray &body) { return handleResponse(body, m_token); }

    QNetworkAccessManager *network() const { return m_network; }

signals:
    // A 401 reply ended the session.
    void sessionExpired();
    // A request was refused because the server's certificate is not trusted (its
    // fingerprint, "AB:CD:…"); the user was told.
    void certificateRefused(const QString &fingerprint);

private:
    QCoro::Task<ApiReply> finish(QNetworkReply *reply, std::optional<QString> sentToken, quint64 session);
    QNetworkRequest jsonRequest(const QUrl &url) const;
    void onUnauthorized();

    QNetworkAccessManager *m_network;
    StorageService *m_storage;
    ToastService *m_toast;
    QUrl m_base;
    std::optional<QString> m_token;
    int m_timeoutMs = DefaultTimeoutMs;
    quint64 m_session = 0;
    bool m_closing = false;
};

} // namespace quorix

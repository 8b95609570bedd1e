#include "net/ApiService.h"

#include "core/Log.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "net/ApiError.h"
#include "net/CertificateTrust.h"
#include "net/StorageService.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <memory>

namespace quorix {

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

ApiService::ApiService(StorageService *storage, ToastService *toast, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_storage(storage)
    , m_toast(toast)
{
    CertificateTrust::watch(m_network);
}

ApiService::~ApiService()
{
    // The network manager deletes its unfinished replies without a finished() signal, which
    // would leave every coroutine that awaits one suspended for good, its frame and whatever
    // its callers hold never freed. Aborting them finishes them now, and they fail as abandoned.
    m_closing = true;
    const auto inFlight = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : inFlight)
        reply->abort();
}

QNetworkRequest ApiService::jsonRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("TOKEN_IM", m_token.value_or(QString()).toUtf8());
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

void ApiService::setBaseUrl(const QUrl &base)
{
    QString text = base.toString();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    m_base = QUrl(text);
}

QCoro::Task<void> ApiService::initializeToken()
{
    QPointer<ApiService> self(this);
    const std::optional<QString> stored = co_await m_storage->getItem(StorageService::TokenKey);
    if (self)
        m_token = stored;
}

QCoro::Task<ApiReply> ApiService::post(QString path, QJsonObject body)
{
    const QUrl url(m_base.toString() + path);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await finish(m_network->post(jsonRequest(url), json), m_token, m_session);
}

QCoro::Task<ApiReply> ApiService::get(QString path, QVariantMap queryParams)
{
    QUrl url(m_base.toString() + path);
    if (!queryParams.isEmpty()) {
        QUrlQuery query;
        for (auto it = queryParams.cbegin(); it != queryParams.cend(); ++it)
            query.addQueryItem(it.key(), it.value().toString());
        url.setQuery(query);
    }
    co_return co_await finish(m_network->get(jsonRequest(url)), m_token, m_session);
}

void ApiService::endSession()
{
    m_token.reset();
    ++m_session;
}

QCoro::Task<ApiReply> ApiService::finish(QNetworkReply *rawReply, std::optional<QString> sentToken, quint64 session)
{
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(rawReply);
    QPointer<ApiService> self(this);
    co_await reply.get();
    if (!self || self->m_closing)
        throw ApiError(QStringLiteral("request abandoned: the client was shut down"));
    // The session that asked has ended: whatever came back belongs to nobody now. Nothing is
    // shown and no 401 is looked at; the caller's error path runs.
    if (session != m_session)
        throw SessionEndedError();
    // The envelope, not the HTTP status, decides success; only a reply without any HTTP
    // status (refused connection, TLS failure, time-out) is a network error.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // No answer at all (refused, unreachable, or not within the time-out): the user is
        // told, as for a refusal, and the caller gets the error.
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        // A certificate the system does not trust is no outage: it is named, so that it can
        // be compared with the server's and trusted.
        const QString untrusted = CertificateTrust::untrustedFingerprint(reply.get());
        if (!untrusted.isEmpty()) {
            if (m_toast)
                m_toast->showToast(strings().certificateUntrusted(untrusted), ToastService::Error);
            emit certificateRefused(untrusted);
            throw ApiError(QStringLiteral("网络错误: untrusted server certificate ") + untrusted);
        }
        const QString text =
            timedOut ? QStringLiteral("网络请求超时，请稍后再试") : QStringLiteral("网络连接失败，请稍后再试");
        if (m_toast)
            m_toast->showToast(text, ToastService::Error);
        throw ApiError(QStringLiteral("网络错误: ") + (timedOut ? QStringLiteral("timed out") : reply->errorString()));
    }
    co_return handleResponse(reply->readAll(), sentToken);
}

ApiReply ApiService::handleResponse(const QByteArray &body, const std::optional<QString> &sentToken)
{
    // Parsed from the bytes as they came: the parser checks the UTF-8 itself (bytes that are no
    // UTF-8 outside a string are no JSON either).
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::IllegalUTF8String)
        throw ApiError(QStringLiteral("解析错误: reply body is not UTF-8"));
    if (parseError.error != QJsonParseError::NoError)
        throw ApiError(QStringLiteral("解析错误: ") + parseError.errorString());
    if (!document.isObject())
        throw ApiError(QStringLiteral("解析错误: reply is not a JSON object"));
    const QJsonObject reply = document.object();
    const QJsonValue code = reply.value(QLatin1String("code"));

    // Only the current session's token ends the session: a late 401 for the token of a session
    // that already ended (or was replaced by a new sign-in) must not sign the new one out.
    if (code.isDouble() && code.toDouble() == 401 && sentToken == m_token)
        onUnauthorized();

    ApiReply envelope;
    envelope.ok = code.isDouble() && (code.toDouble() == 0 || code.toDouble() == 200);
    envelope.code = code.isDouble() ? code.toInt() : 0;
    envelope.data = reply.value(QLatin1String("data"));
    if (envelope.data.isUndefined())
        envelope.data = QJsonValue::Null;
    envelope.message = reply.value(QLatin1String("message")).toVariant().toString();
    return envelope;
}

void ApiService::onUnauthorized()
{
    try {
        m_toast->showToast(strings().loginExpiredTips(), ToastService::Error);
        emit sessionExpired();
        // Not waited for: the caller's own failure branch runs on.
        [](StorageService *storage) -> QCoro::Task<void> {
            try {
                co_await storage->removeItem(StorageService::TokenKey);
            } catch (const std::exception &e) {
                qCWarning(lcNet).noquote() << "❌ removeItem 出错 " + QString::fromUtf8(e.what());
            }
        }(m_storage);
    } catch (const std::exception &e) {
        qCWarning(lcNet).noquote() << "❌ _handleResponse 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

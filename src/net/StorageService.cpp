/*
 * Sends each key one of two ways: plain keys straight to the backend, TokenKey to the credential
 * storage with m_memoryToken as the fallback. m_credentialsUnavailable decides between those two
 * and is never set back here, so the first failed token read or write moves the object to memory
 * for the rest of its life. The token methods wait on the credential storage and check afterwards
 * that the object still exists.
 */
#include "net/StorageService.h"

#include "core/Log.h"
#include "net/CredentialStore.h"
#include "net/SettingsBackend.h"

#include <QPointer>

#include <stdexcept>

namespace quorix {

StorageService::StorageService(std::unique_ptr<SettingsBackend> backend, std::unique_ptr<CredentialStore> credentials,
                               QString credentialKey, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_credentials(std::move(credentials))
    , m_credentialKey(std::move(credentialKey))
{
    // The token methods test the flag, not the pointer, so a null storage must set it here before
    // one of them runs.
    if (!m_credentials)
        markUnavailable(QStringLiteral("no credential storage on this system"));
}

StorageService::~StorageService() = default;

void StorageService::markUnavailable(const QString &why)
{
    if (m_credentialsUnavailable)
        return;
    m_credentialsUnavailable = true;
    qCWarning(lcNet).noquote()
        << "⚠️ 系统凭据存储不可用，登录令牌只保存在内存中，下次启动需重新登录:"
        << why;
}

void StorageService::removeLegacyToken()
{
    // Failures are logged, not thrown, so a box that cannot be cleaned does not cost getItem's
    // caller the token.
    try {
        m_backend->purge(TokenKey);
    } catch (const std::exception &e) {
        qCWarning(lcNet).noquote() << "❌ removeItem 出错 " + QString::fromUtf8(e.what());
    }
}

std::optional<QString> StorageService::setting(const QString &key) const
{
    // A leftover token in the box is not shown to plain readers; writers get std::invalid_argument
    // instead, which a handler for std::runtime_error does not catch.
    if (key == TokenKey)
        return std::nullopt;
    return m_backend->get(key);
}

void StorageService::putSetting(const QString &key, const QString &value)
{
    if (key == TokenKey)
        throw std::invalid_argument("the session token is not a plain setting");
    m_backend->put(key, value);
}

void StorageService::removeSetting(const QString &key)
{
    if (key == TokenKey)
        throw std::invalid_argument("the session token is not a plain setting");
    m_backend->remove(key);
}

void StorageService::purgeSetting(const QString &key)
{
    if (key == TokenKey)
        throw std::invalid_argument("the session token is not a plain setting");
    m_backend->purge(key);
}

QCoro::Task<std::optional<QString>> StorageService::getItem(QString key)
{
    if (key != TokenKey)
        co_return m_backend->get(key);

    // Copies: QCoro moves from whatever co_return is given, which would empty the member.
    if (m_memoryToken) {
        std::optional<QString> copy = m_memoryToken;
        co_return copy;
    }
    const std::optional<QString> legacy = m_backend->get(TokenKey);
    QPointer<StorageService> self(this);
    if (!m_credentialsUnavailable) {
        const CredentialResult stored = co_await m_credentials->read(m_credentialKey);
        if (!self)
            co_return std::nullopt;
        if (stored.status == CredentialResult::Ok) {
            // The credential storage is authoritative; a box copy is only a leftover.
            if (legacy)
                removeLegacyToken();
            co_return stored.value;
        }
        if (stored.status == CredentialResult::NotFound) {
            if (!legacy)
                co_return std::nullopt;
            // Written first, and removed from the box only on success; if the write fails, legacy
            // is kept in memory below.
            const CredentialResult moved = co_await m_credentials->write(m_credentialKey, *legacy);
            if (!self)
                co_return std::nullopt;
            if (moved.status == CredentialResult::Ok) {
                removeLegacyToken();
                qCInfo(lcNet).noquote() << "✅ 已将登录令牌从设置存储移入系统凭据存储";
                co_return legacy;
            }
            markUnavailable(moved.error);
        } else {
            markUnavailable(stored.error);
        }
    }
    // No credential storage: the session lives for this process only, and a token found in
    // the box must not stay there in the clear.
    if (legacy) {
        m_memoryToken = legacy;
        removeLegacyToken();
    }
    std::optional<QString> copy = m_memoryToken;
    co_return copy;
}

QCoro::Task<void> StorageService::setItem(QString key, QString value)
{
    if (key != TokenKey) {
        m_backend->put(key, value);
        co_return;
    }
    QPointer<StorageService> self(this);
    if (!m_credentialsUnavailable) {
        const CredentialResult written = co_await m_credentials->write(m_credentialKey, value);
        if (!self)
            co_return;
        if (written.status == CredentialResult::Ok) {
            // getItem looks in memory first, so an older token there would hide the one just
            // written.
            m_memoryToken.reset();
            co_return;
        }
        markUnavailable(written.error);
    }
    m_memoryToken = value;
}

QCoro::Task<void> StorageService::removeItem(QString key)
{
    if (key != TokenKey) {
        m_backend->remove(key);
        co_return;
    }
    // The places a token can be in are cleared in turn: memory, a leftover in the box, then the
    // credential storage.
    m_memoryToken.reset();
    if (m_backend->get(TokenKey))
        removeLegacyToken();
    if (!m_credentialsUnavailable) {
        QPointer<StorageService> self(this);
        const CredentialResult removed = co_await m_credentials->remove(m_credentialKey);
        // A missing entry is fine. A failure is only logged and does not switch to memory, so
        // later calls still use the storage.
        if (self && removed.status == CredentialResult::Unavailable)
            qCWarning(lcNet).noquote() << "⚠️ 无法从系统凭据存储删除登录令牌:" << removed.error;
    }
}

} // namespace quorix

// StorageService: the persistent settings store ("userToken", "userId", …). Plain entries
// live in the settings box; the session token lives in the operating system's credential
// storage and never in the box. A token an older installation left in the box is moved to
// the credential storage on first read. Without a usable credential storage the token is
// kept in memory only (the user signs in again at the next start) and the log says why.
#pragma once

#include "net/CredentialStore.h"
#include "net/SettingsBackend.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <memory>
#include <optional>

namespace quorix {

class StorageService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("StorageService is owned by the application")

public:
    static inline const QString TokenKey = QStringLiteral("userToken");
    static inline const QString UserIdKey = QStringLiteral("userId");

    // credentials may be null: no credential storage at all. credentialKey names this
    // profile's token entry, so two profiles never share a session.
    StorageService(std::unique_ptr<SettingsBackend> backend, std::unique_ptr<CredentialStore> credentials,
                   QString credentialKey, QObject *parent = nullptr);
    ~StorageService() override;

    // Errors of the box are thrown (std::runtime_error); credential storage failures are not
    // errors, they switch to the in-memory token.
    QCoro::Task<std::optional<QString>> getItem(QString key);
    QCoro::Task<void> setItem(QString key, QString value);
    QCoro::Task<void> removeItem(QString key);

    // A plain entry of the settings box, read at once ("userId"); never the token.
    std::optional<QString> setting(const QString &key) const;
    // Writes (removes) a plain entry before returning, for what must be on disk before the
    // caller goes on (the outbox); throws like setItem. Never the token.
    void putSetting(const QString &key, const QString &value);
    void removeSetting(const QString &key);
    // Removes a plain entry so that it leaves the file too (a cancelled account's); throws
    // like setItem.
    void purgeSetting(const QString &key);

    // True once the credential storage failed and the token is kept in memory only.
    bool tokenInMemoryOnly() const { return m_credentialsUnavailable; }

private:
    void markUnavailable(const QString &why);
    void removeLegacyToken();

    std::unique_ptr<SettingsBackend> m_backend;
    std::unique_ptr<CredentialStore> m_credentials;
    QString m_credentialKey;
    bool m_credentialsUnavailable = false;
    std::optional<QString> m_memoryToken;
};

} // namespace quorix

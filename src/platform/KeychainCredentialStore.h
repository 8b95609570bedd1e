// KeychainCredentialStore: the credential storage of the desktop (the Secret Service on
// Linux, the system keychains elsewhere) through QtKeychain. Never falls back to a plain-text
// file: when the storage cannot be used the result says Unavailable and why.
#pragma once

#include "net/CredentialStore.h"

namespace quorix {

class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Quorix"));

    QCoro::Task<CredentialResult> read(QString key) override;
    QCoro::Task<CredentialResult> write(QString key, QString value) override;
    QCoro::Task<CredentialResult> remove(QString key) override;

private:
    QString m_service;
};

} // namespace quorix

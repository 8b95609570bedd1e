// CredentialStore: the operating system's per-user credential storage, as the settings store
// needs it (read, write, delete one secret by key). "Unavailable" covers every reason the
// storage cannot be used (no secret service, locked, access denied); the settings store then
// keeps the secret in memory only.
#pragma once

#include <QCoroTask>
#include <QString>

namespace quorix {

struct CredentialResult
{
    enum Status { Ok, NotFound, Unavailable };
    Status status = Unavailable;
    QString value; // the secret, for Ok reads
    QString error; // why, for Unavailable
};

class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<CredentialResult> read(QString key) = 0;
    virtual QCoro::Task<CredentialResult> write(QString key, QString value) = 0;
    // Deleting a missing entry is Ok.
    virtual QCoro::Task<CredentialResult> remove(QString key) = 0;
};

} // namespace quorix

/*
 * Runs each credential operation as one QtKeychain job and translates the job's outcome into a
 * CredentialResult. An operation builds its job for the store's service name, starts it, suspends
 * until finished arrives and then reads the job. The coroutine frame owns the job, and after the
 * await the store itself is no longer touched. Failures come back as a status in the result.
 */
#include "platform/KeychainCredentialStore.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace quorix {

namespace {

template<typename JobT>
std::unique_ptr<JobT> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobT>(service);
    // Owned here so the job is alive while its result is read after the await.
    job->setAutoDelete(false);
    job->setKey(key);
    // Never store the secret in a plain settings file when no keychain is there.
    job->setInsecureFallback(false);
    return job;
}

// missingIsOk decides what an absent entry means: success for a removal, NotFound for the other
// operations. Only the Unavailable case carries an error text. The job must have finished, since
// its error is read here.
CredentialResult resultOf(QKeychain::Job *job, bool missingIsOk)
{
    CredentialResult result;
    switch (job->error()) {
    case QKeychain::NoError: result.status = CredentialResult::Ok; break;
    case QKeychain::EntryNotFound:
        result.status = missingIsOk ? CredentialResult::Ok : CredentialResult::NotFound;
        break;
    default:
        result.status = CredentialResult::Unavailable;
        result.error = job->errorString();
        break;
    }
    return result;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<CredentialResult> KeychainCredentialStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    CredentialResult result = resultOf(job.get(), false);
    // The text is copied only on success, so with NotFound or Unavailable the value stays as
    // CredentialResult initialises it.
    if (result.status == CredentialResult::Ok)
        result.value = job->textData();
    co_return result;
}

QCoro::Task<CredentialResult> KeychainCredentialStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return resultOf(job.get(), false);
}

QCoro::Task<CredentialResult> KeychainCredentialStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // Removing a key that is not there yields Ok, because the wanted end state is already reached;
    // a removal can therefore be repeated.
    co_return resultOf(job.get(), true);
}

} // namespace quorix

/*
 * Runs one avatar upload at a time through the file helper and tracks its percentage, cancellation
 * and failed files. pickAndUpload() checks the chosen file and hands it to uploadPaths(), which
 * retry() also goes through. cancel() only requests the end; uploadPaths() settles the state and
 * chooses the toast once the helper returns.
 */
#include "net/AvatarUpload.h"

#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/AvatarFile.h"
#include "net/FilePickerHelper.h"

#include <QFileInfo>
#include <QPointer>

namespace quorix {

namespace {

// (Built outside the coroutines: GCC 12 cannot compile a braced initializer list inside a
// coroutine body.)
QStringList onePath(const QString &path)
{
    return QStringList(path);
}

QList<PickedFile> filesOf(const QStringList &paths)
{
    QList<PickedFile> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        files.append(PickedFile{info.fileName(), info.size(), path, {}});
    }
    return files;
}

} // namespace

AvatarUpload::AvatarUpload(FilePickerHelper *files, ToastService *toast, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_toast(toast)
{
    // The helper reports every upload; only this one's is shown here.
    connect(m_files, &FilePickerHelper::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (!m_uploading || total <= 0)
            return;
        // Whole percent, rounded down and capped at 100: 512 of 2048 bytes gives 25. An unchanged
        // value emits nothing, so small chunks cause no needless signals.
        const int percent = int(std::min<qint64>(100, sent * 100 / total));
        if (percent == m_percent)
            return;
        m_percent = percent;
        emit uploadChanged();
    });
}

void AvatarUpload::setUploading(bool on)
{
    m_uploading = on;
    m_percent = 0;
    emit uploadChanged();
}

QCoro::Task<QString> AvatarUpload::pickAndUpload()
{
    if (m_uploading)
        co_return QString();
    QPointer<AvatarUpload> self(this);
    const QStringList chosen = co_await m_files->pickFiles(Folder, false, false);
    // This object may be destroyed while the dialog is open, so self is tested before any member
    // is used.
    if (!self || chosen.isEmpty())
        co_return QString();
    const QString path = chosen.first();
    const QString problem = AvatarFile::problem(path);
    if (!problem.isEmpty()) {
        m_toast->showToast(problem, ToastService::Error);
        co_return QString();
    }
    const QStringList addresses = co_await uploadPaths(onePath(path));
    co_return addresses.isEmpty() ? QString() : addresses.first();
}

QCoro::Task<QStringList> AvatarUpload::uploadPaths(QStringList paths)
{
    if (m_uploading || paths.isEmpty())
        co_return {};
    QPointer<AvatarUpload> self(this);
    m_failedPaths.clear();
    m_cancelled = false;
    setUploading(true);
    const QStringList addresses = co_await m_files->uploadFiles(filesOf(paths), Folder);
    if (!self)
        co_return {};
    if (m_cancelled) {
        setUploading(false);
        m_toast->showToast(strings().uploadCancelled(), ToastService::Error);
        co_return {};
    }
    // One missing or empty address fails the whole batch: two paths with one address put both
    // paths up for retry.
    if (addresses.size() != paths.size() || addresses.contains(QString())) {
        // Set before setUploading(), whose signal also tells readers that failed has changed.
        m_failedPaths = paths;
        setUploading(false);
        m_toast->showToast(strings().avatarUploadFailed(), ToastService::Error);
        co_return {};
    }
    setUploading(false);
    co_return addresses;
}

QCoro::Task<QStringList> AvatarUpload::retry()
{
    if (m_uploading || m_failedPaths.isEmpty())
        co_return {};
    // Passed by value, so the clearing of m_failedPaths in uploadPaths() leaves the list being
    // sent intact.
    co_return co_await uploadPaths(m_failedPaths);
}

void AvatarUpload::cancel()
{
    if (!m_uploading)
        return;
    // Set before the helper is told, so uploadPaths() sees a cancellation, not a failure, when its
    // wait ends.
    m_cancelled = true;
    m_files->cancelUploads();
}

void AvatarUpload::dismiss()
{
    if (m_failedPaths.isEmpty())
        return;
    m_failedPaths.clear();
    emit uploadChanged();
}

} // namespace quorix

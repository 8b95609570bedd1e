#include "net/AvatarUpload.h"

#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/AvatarFile.h"
#include "net/FilePickerHelper.h"

#include <QFileInfo>
#include <QPointer>

namespace quorix {

namespace {

// (Built outside the coroutine: GCC 12 cannot compile a braced initializer list inside a
// coroutine body.)
QList<PickedFile> oneFile(const QString &path)
{
    const QFileInfo info(path);
    return {PickedFile{info.fileName(), info.size(), path, {}}};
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
    if (!self || chosen.isEmpty())
        co_return QString();
    const QString path = chosen.first();
    const QString problem = AvatarFile::problem(path);
    if (!problem.isEmpty()) {
        m_toast->showToast(problem, ToastService::Error);
        co_return QString();
    }
    m_cancelled = false;
    setUploading(true);
    const QStringList addresses = co_await m_files->uploadFiles(oneFile(path), Folder);
    if (!self)
        co_return QString();
    setUploading(false);
    if (m_cancelled) {
        m_toast->showToast(strings().uploadCancelled(), ToastService::Error);
        co_return QString();
    }
    if (addresses.isEmpty() || addresses.first().isEmpty()) {
        m_toast->showToast(strings().avatarUploadFailed(), ToastService::Error);
        co_return QString();
    }
    co_return addresses.first();
}

void AvatarUpload::cancel()
{
    if (!m_uploading)
        return;
    m_cancelled = true;
    m_files->cancelUploads();
}

} // namespace quorix

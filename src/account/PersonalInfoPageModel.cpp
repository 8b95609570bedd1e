#include "account/PersonalInfoPageModel.h"

#include "account/UserInfoModel.h"
#include "core/LoadingOverlayState.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "net/AvatarFile.h"
#include "net/FilePickerHelper.h"

#include <QFileInfo>
#include <QPointer>

namespace quorix {

PersonalInfoPageModel::PersonalInfoPageModel(ApiService *api, ToastService *toast, LoadingOverlayState *overlay,
                                             FilePickerHelper *files, UserInfoModel *userInfo, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_files(files)
    , m_userInfo(userInfo)
{
    connect(m_files, &FilePickerHelper::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (!m_uploading || total <= 0)
            return;
        const int percent = int(std::min<qint64>(100, sent * 100 / total));
        if (percent == m_uploadPercent)
            return;
        m_uploadPercent = percent;
        emit uploadChanged();
    });
}

PersonalInfoPageModel *PersonalInfoPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<PersonalInfoPageModel>();
}

void PersonalInfoPageModel::setNameInput(const QString &text)
{
    if (m_nameInput == text)
        return;
    m_nameInput = text;
    emit nameInputChanged();
}

void PersonalInfoPageModel::setUploading(bool on)
{
    m_uploading = on;
    m_uploadPercent = 0;
    emit uploadChanged();
}

QString PersonalInfoPageModel::nameProblem(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return strings().enterNicknameTips();
    if (trimmed.size() > MaxNameLength)
        return QStringLiteral("昵称不能超过%1个字").arg(MaxNameLength);
    return QString();
}

void PersonalInfoPageModel::initUserName()
{
    setNameInput(m_userInfo->user() ? m_userInfo->user()->userName : QString());
}

QCoro::Task<void> PersonalInfoPageModel::changeUserName()
{
    if (!m_userInfo->user())
        co_return;
    try {
        const QString problem = nameProblem(m_nameInput);
        if (!problem.isEmpty()) {
            m_toast->showToast(problem, ToastService::Error);
            co_return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ editUsername 出错 " + QString::fromUtf8(e.what());
        co_return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("id"), m_userInfo->user()->id);
    body.insert(QStringLiteral("userName"), m_nameInput.trimmed());
    co_await updateUserInfo(body);
}

QCoro::Task<void> PersonalInfoPageModel::changeAvatar()
{
    if (m_uploading || !m_userInfo->user())
        co_return;
    QPointer<PersonalInfoPageModel> self(this);
    const quint64 session = m_api->session();
    const qint64 userId = m_userInfo->user()->id;
    // Chosen first and checked before anything is sent.
    const QStringList chosen = co_await m_files->pickFiles(AvatarFolder, true, false);
    if (!self || chosen.isEmpty() || session != m_api->session())
        co_return;
    QList<PickedFile> files;
    for (const QString &path : chosen) {
        const QString problem = AvatarFile::problem(path);
        if (!problem.isEmpty()) {
            m_toast->showToast(problem, ToastService::Error);
            co_return;
        }
        const QFileInfo info(path);
        files.append({info.fileName(), info.size(), path, {}});
    }

    m_uploadCancelled = false;
    setUploading(true);
    const QStringList addresses = co_await m_files->uploadFiles(files, AvatarFolder);
    if (!self)
        co_return;
    setUploading(false);
    // Signed out meanwhile: the picture was the previous user's choice; nothing is set.
    if (session != m_api->session() || !m_userInfo->user() || m_userInfo->user()->id != userId) {
        m_overlay->hide();
        co_return;
    }
    if (m_uploadCancelled) {
        m_overlay->hide();
        m_toast->showToast(QStringLiteral("已取消上传"), ToastService::Error);
        co_return;
    }
    if (addresses.isEmpty() || addresses.first().isEmpty()) {
        m_overlay->hide();
        m_toast->showToast(QStringLiteral("头像上传失败，请稍后再试"), ToastService::Error);
        co_return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("id"), userId);
    body.insert(QStringLiteral("avatar"), addresses.first());
    co_await updateUserInfo(body);
}

void PersonalInfoPageModel::cancelUpload()
{
    if (!m_uploading)
        return;
    m_uploadCancelled = true;
    m_files->cancelUploads();
}

QCoro::Task<bool> PersonalInfoPageModel::updateUserInfo(QJsonObject body)
{
    QPointer<PersonalInfoPageModel> self(this);
    m_overlay->show();
    try {
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/imUser/updateUserInfo"), body);
        if (!self)
            co_return false;
        m_overlay->hide();
        if (!checkReply(reply, m_toast))
            co_return false;
        m_toast->showToast(QStringLiteral("修改成功"), ToastService::Success);
        co_await m_userInfo->getUserInfo();
        co_return true;
    } catch (const std::exception &e) {
        if (self)
            m_overlay->hide();
        qCWarning(lcAccount).noquote() << "❌ updateUserInfo 出错 " + QString::fromUtf8(e.what());
    }
    co_return false;
}

void PersonalInfoPageModel::resetSession()
{
    setNameInput(QString());
    if (m_uploading)
        cancelUpload();
}

} // namespace quorix

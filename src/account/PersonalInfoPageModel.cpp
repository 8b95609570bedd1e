/*
 * Changes the signed-in user's name and avatar on the server and reloads the user record after a
 * successful change. Both paths end in updateUserInfo(), which shows the overlay around the
 * request; an avatar first passes through picking, checking, uploading and setAvatar(). The avatar
 * path notes the session and user id before its first wait and compares them afterwards, so a
 * picture chosen in one session is not set in the next.
 */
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
    , m_upload(new AvatarUpload(files, toast, this))
{
    // The uploading property reads its value from m_upload, so that object's signal has to be
    // passed on for bindings to follow it.
    connect(m_upload, &AvatarUpload::uploadChanged, this, &PersonalInfoPageModel::uploadChanged);
}

PersonalInfoPageModel *PersonalInfoPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<PersonalInfoPageModel>();
}

void PersonalInfoPageModel::setNameInput(const QString &text)
{
    // Unchanged text emits nothing, which keeps a text field bound in both directions from
    // notifying itself in circles.
    if (m_nameInput == text)
        return;
    m_nameInput = text;
    emit nameInputChanged();
}

QString PersonalInfoPageModel::nameProblem(const QString &name)
{
    // Outer blanks do not count, matching the trimmed name that changeUserName() sends: 32 letters
    // and a trailing space pass. size() counts UTF-16 units, so a character outside the basic
    // plane, such as many emoji, uses two of the 32.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return strings().enterNicknameTips();
    if (trimmed.size() > MaxNameLength)
        return QStringLiteral("昵称不能超过%1个字").arg(MaxNameLength);
    return QString();
}

void PersonalInfoPageModel::initUserName()
{
    // Without a user record the input is emptied, so no earlier name stays in it.
    setNameInput(m_userInfo->user() ? m_userInfo->user()->userName : QString());
}

QCoro::Task<void> PersonalInfoPageModel::changeUserName()
{
    if (!m_userInfo->user())
        co_return;
    // An exception from the text lookup in nameProblem() ends in the log here; editUsername()
    // discards the task, so no caller would handle it.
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
    // Nothing suspends between the user test at the top and this read, so the record needs no
    // second test.
    body.insert(QStringLiteral("id"), m_userInfo->user()->id);
    body.insert(QStringLiteral("userName"), m_nameInput.trimmed());
    co_await updateUserInfo(body);
}

QCoro::Task<void> PersonalInfoPageModel::changeAvatar()
{
    if (m_upload->uploading() || !m_userInfo->user())
        co_return;
    QPointer<PersonalInfoPageModel> self(this);
    // Taken before the dialog opens, since a sign-out can happen while it waits; reading them
    // afterwards would yield the next user's values.
    const quint64 session = m_api->session();
    const qint64 userId = m_userInfo->user()->id;
    // Chosen first and checked before anything is sent.
    const QStringList chosen = co_await m_files->pickFiles(AvatarFolder, true, false);
    if (!self || chosen.isEmpty() || session != m_api->session())
        co_return;
    // One unsuitable file refuses the whole choice, before the first byte is uploaded.
    for (const QString &path : chosen) {
        const QString problem = AvatarFile::problem(path);
        if (!problem.isEmpty()) {
            m_toast->showToast(problem, ToastService::Error);
            co_return;
        }
    }
    // An empty result ends in setAvatar() without a request.
    const QStringList addresses = co_await m_upload->uploadPaths(chosen);
    if (self)
        co_await setAvatar(addresses, session, userId);
}

QCoro::Task<void> PersonalInfoPageModel::retryAvatarUpload()
{
    if (m_upload->uploading() || !m_upload->failed() || !m_userInfo->user())
        co_return;
    QPointer<PersonalInfoPageModel> self(this);
    // Session and user are those at the moment of the retry, and setAvatar() compares them again
    // once the upload is over.
    const quint64 session = m_api->session();
    const qint64 userId = m_userInfo->user()->id;
    const QStringList addresses = co_await m_upload->retry();
    if (self)
        co_await setAvatar(addresses, session, userId);
}

QCoro::Task<void> PersonalInfoPageModel::setAvatar(QStringList addresses, quint64 session, qint64 userId)
{
    // Signed out meanwhile: the picture was the previous user's choice; nothing is set. A
    // cancelled or failed upload was told by the upload.
    if (addresses.isEmpty() || session != m_api->session() || !m_userInfo->user() || m_userInfo->user()->id != userId)
        co_return;
    QJsonObject body;
    body.insert(QStringLiteral("id"), userId);
    // Several uploaded pictures still set one avatar, the first; the empty list was turned away
    // above, as first() needs an element.
    body.insert(QStringLiteral("avatar"), addresses.first());
    co_await updateUserInfo(body);
}

void PersonalInfoPageModel::cancelUpload()
{
    m_upload->cancel();
}

QCoro::Task<bool> PersonalInfoPageModel::updateUserInfo(QJsonObject body)
{
    QPointer<PersonalInfoPageModel> self(this);
    m_overlay->show();
    try {
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/imUser/updateUserInfo"), body);
        // This test has to precede hide(), because m_overlay is itself read through the model.
        if (!self)
            co_return false;
        m_overlay->hide();
        if (!checkReply(reply, m_toast))
            co_return false;
        m_toast->showToast(QStringLiteral("修改成功"), ToastService::Success);
        // The overlay is already hidden during the reload. True therefore means that the server
        // accepted the change and the reload ended without an exception.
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
    // A changeAvatar() still suspended is not ended here; it resumes later, and its own session
    // and address checks decide whether anything is sent.
    cancelUpload();
    m_upload->dismiss();
}

} // namespace quorix

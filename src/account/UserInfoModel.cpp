/*
 * Loads the signed-in user's record and hands it to those who need it. getUserInfo() fetches it,
 * updateUserInfo() parses it and stores its id, and setUser() updates m_user, the SignedInUser
 * that screens bind to, and CurrentUser. Signing out takes the same last step with nullopt.
 */
#include "account/UserInfoModel.h"

#include "core/CurrentUser.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "net/ApiService.h"
#include "net/StorageService.h"

#include <QPointer>

namespace quorix {

UserInfoModel::UserInfoModel(ApiService *api, StorageService *storage, ToastService *toast, CurrentUser *current,
                             QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_toast(toast)
    , m_current(current)
    , m_signedIn(new SignedInUser(this))
{
}

UserInfoModel *UserInfoModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<UserInfoModel>();
}

QCoro::Task<UserInfoModel::LoadResult> UserInfoModel::getUserInfo()
{
    QPointer<UserInfoModel> self(this);
    try {
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"));
        if (!self)
            co_return LoadResult::Refused;
        if (!checkReply(reply, m_toast))
            co_return LoadResult::Refused;
        // A record that cannot be parsed throws out of this wait into the catch below and so
        // counts as Unreachable, which initializeApp() tries again.
        co_await updateUserInfo(reply.object().toVariantMap());
        co_return LoadResult::Loaded;
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ getUserInfo 出错 " + QString::fromUtf8(e.what());
    }
    co_return LoadResult::Unreachable;
}

void UserInfoModel::setUser(const std::optional<UserInfoJson> &user)
{
    m_user = user;
    // Without a user the screens get a blank record; its id of 0 makes idText empty.
    m_signedIn->set(user.value_or(UserInfoJson()));
    if (m_current) {
        if (m_user)
            m_current->set(SessionUser{m_user->id, m_user->userName, m_user->realName, m_user->avatar, m_user->mobile});
        else
            m_current->clear();
    }
    // Comes last, so a handler finds m_user, SignedInUser and CurrentUser already in step.
    emit userChanged();
}

QCoro::Task<void> UserInfoModel::updateUserInfo(QVariantMap user)
{
    // Parsing comes first: if it throws, setUser() is not called and the previous user stays.
    setUser(UserInfoJson::fromJson(user));
    // Not waited for; a failure is logged by the detached task.
    [](StorageService *storage, QString id) -> QCoro::Task<void> {
        // Storage and id come in as parameters because the coroutine keeps its own copies;
        // captures would go with the temporary lambda at the first suspension.
        try {
            co_await storage->setItem(StorageService::UserIdKey, id);
        } catch (const std::exception &e) {
            qCWarning(lcAccount).noquote() << "❌ setItem 出错 " + QString::fromUtf8(e.what());
        }
    }(m_storage, QString::number(m_user->id));
    co_return;
}

} // namespace quorix

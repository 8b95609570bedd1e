/*
 * Cancels the signed-in account on the server, then clears its local data. logOff() is a single
 * chain: post the request, accept only a boolean true, empty and compact the cache, emit
 * accountCancelled(). Any exit before the cleanup leaves the cached records in place.
 */
#include "account/AccountSetPageModel.h"

#include "account/CacheSpace.h"
#include "account/UserInfoModel.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "net/ApiService.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonObject>
#include <QPointer>

namespace quorix {

AccountSetPageModel::AccountSetPageModel(ApiService *api, ToastService *toast, UserInfoModel *userInfo,
                                         store::LocalStoreManager *cache, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
    , m_userInfo(userInfo)
    , m_cache(cache)
{
}

AccountSetPageModel *AccountSetPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<AccountSetPageModel>();
}

QCoro::Task<void> AccountSetPageModel::logOff()
{
    if (!m_userInfo->user())
        co_return;
    // The object may be destroyed while the request is pending, so self is checked after the
    // co_await before any member is used.
    QPointer<AccountSetPageModel> self(this);
    try {
        QJsonObject body;
        body.insert(QStringLiteral("userId"), m_userInfo->user()->id);
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/sys/LogOff"), body);
        if (!self)
            co_return;
        if (!checkReply(reply, m_toast))
            co_return;
        // Any other type goes to the outer catch: it is logged and nothing is removed.
        if (!reply.data.isBool())
            throw std::runtime_error("the reply's data is not a boolean");
        if (!reply.data.toBool()) {
            m_toast->showToast(reply.message.isEmpty() ? QStringLiteral("null") : reply.message, ToastService::Error);
            co_return;
        }
        // Read again because the user may have changed during the request; 0 stands for none.
        const qint64 userId = m_userInfo->user() ? m_userInfo->user()->id : 0;
        // The cache reads the user from the settings, so this runs before the session ends:
        // every record of the user goes, and the boxes are rewritten so the bytes leave the files.
        try {
            m_cache->forgetCurrentUser();
            CacheSpace::compact(CacheSpace::allBoxes(*m_cache));
        } catch (const std::exception &e) {
            // Only logged: the server has already cancelled the account, so the signal must still
            // go out.
            qCWarning(lcAccount).noquote() << "❌ logOff 清理本地数据出错 " + QString::fromUtf8(e.what());
        }
        emit accountCancelled(userId);
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ logOff 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

#include "account/UserInfoModel.h"

#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "net/ApiService.h"
#include "net/StorageService.h"

#include <QPointer>

namespace quorix {

UserInfoModel::UserInfoModel(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<void> UserInfoModel::getUserInfo()
{
    QPointer<UserInfoModel> self(this);
    try {
        auto *registry = ModelRegistry::instance();
        const QVariantMap reply = co_await registry->get<ApiService>()->post(
            QStringLiteral("/corvale/imUser/getUserAccountInfo"), {});
        if (!self)
            co_return;
        if (reply.value(QStringLiteral("result")).toBool())
            co_await updateUserInfo(reply.value(QStringLiteral("data")).toMap());
        else
            registry->get<ToastService>()->showToast(reply.value(QStringLiteral("message")).toString(),
                                                     QStringLiteral("err"));
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ getUserInfo 出错 " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> UserInfoModel::updateUserInfo(QVariantMap user)
{
    m_user = UserInfoJson::fromJson(user);
    emit userChanged();
    // Not waited for; a failure is logged by the detached task.
    [](StorageService *storage, QString id) -> QCoro::Task<void> {
        try {
            co_await storage->setItem(StorageService::UserIdKey, id);
        } catch (const std::exception &e) {
            qCWarning(lcAccount).noquote() << "❌ setItem 出错 " + QString::fromUtf8(e.what());
        }
    }(ModelRegistry::instance()->get<StorageService>(), QString::number(m_user->id));
    co_return;
}

} // namespace quorix

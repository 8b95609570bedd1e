/*
 * Sends the sign-out request and turns its outcome into a signal, leaving the local cleanup to
 * whoever listens. The busy flag goes up before the wait and comes down after success, refusal or
 * exception alike, provided the object still exists.
 */
#include "account/ProfilePageModel.h"

#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "net/ApiService.h"

#include <QPointer>

namespace quorix {

ProfilePageModel::ProfilePageModel(ApiService *api, ToastService *toast, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
{
}

ProfilePageModel *ProfilePageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ProfilePageModel>();
}

void ProfilePageModel::setLoggingOut(bool on)
{
    if (m_isLoggingOut == on)
        return;
    m_isLoggingOut = on;
    emit isLoggingOutChanged();
}

QCoro::Task<void> ProfilePageModel::useLogout()
{
    QPointer<ProfilePageModel> self(this);
    setLoggingOut(true);
    try {
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/sys/logout"));
        if (!self)
            co_return;
        if (checkReply(reply, m_toast))
            emit signedOut();
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ useLogout 出错 " + QString::fromUtf8(e.what());
    }
    // Checked again because an exception skips the check that follows the wait.
    if (self)
        setLoggingOut(false);
}

} // namespace quorix

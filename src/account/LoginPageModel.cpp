#include "account/LoginPageModel.h"

#include "account/GeTuiModel.h"
#include "account/UserInfoModel.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/SessionSteps.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "core/WindowUtils.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "net/StorageService.h"

#include <QPointer>

namespace quorix {

LoginPageModel::LoginPageModel(QObject *parent)
    : QObject(parent)
{
}

QString LoginPageModel::mobileValidator(const QString &text) const
{
    const QString message = strings().enterMobileTips();
    return text.size() >= 11 ? QString() : message;
}

QString LoginPageModel::passwordValidator(const QString &text) const
{
    // Only the length counts; the hint's "letters and digits" is advice, not a rule.
    const QString message = strings().enterPasswordTips();
    return text.size() >= 8 && text.size() <= 16 ? QString() : message;
}

void LoginPageModel::setSubmitBtnLoad(bool on)
{
    if (m_submitBtnLoad == on)
        return;
    m_submitBtnLoad = on;
    emit submitBtnLoadChanged();
}

void LoginPageModel::loginFormValidate()
{
    if (m_submitBtnLoad)
        return;
    try {
        m_mobileError = mobileValidator(m_mobile);
        m_passwordError = passwordValidator(m_password);
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ loginFormValidate 出错 " + QString::fromUtf8(e.what());
        return;
    }
    emit formChanged();
    if (!m_mobileError.isEmpty() || !m_passwordError.isEmpty()) {
        qCInfo(lcAccount).noquote() << "表单验证失败 ❌";
        return;
    }
    useLogin(); // started, not awaited: the screen follows submitBtnLoad
}

QCoro::Task<void> LoginPageModel::useLogin()
{
    QPointer<LoginPageModel> self(this);
    auto *registry = ModelRegistry::instance();
    try {
        const QVariantMap param{{"mobile", m_mobile},
                                {"password", m_password},
                                {"userDeviceId", registry->get<GeTuiModel>()->clientId()},
                                {"byBearToken", false}};
        setSubmitBtnLoad(true);
        const QVariantMap reply = co_await registry->get<ApiService>()->post(QStringLiteral("/corvale/sys/login"), param);
        if (!self)
            co_return;
        if (reply.value(QStringLiteral("result")).toBool()) {
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            const QString token = data.value(QStringLiteral("token")).toString();
            registry->get<ToastService>()->showToast(strings().loginSuccess(), QStringLiteral("success"));
            co_await registry->get<StorageService>()->setItem(StorageService::TokenKey, token);
            registry->get<ApiService>()->setToken(token);
            co_await registry->get<UserInfoModel>()->updateUserInfo(data.value(QStringLiteral("userInfo")).toMap());
            // The real-time connection and the conversation catch-up; the calling kit and the
            // contacts join this sequence with the subsystems that provide them.
            if (auto *steps = registry->peek<SessionSteps>()) {
                QCoro::Task<void> chain = steps->run(true);
                co_await chain;
            }
            if (!self)
                co_return;
            registry->get<WindowUtils>()->resize(1250, 900);
            // The first signed-in view: the conversation list with no chat open.
            auto *layout = registry->get<MainLayoutPageModel>();
            layout->updateMenuKey(MainLayoutPageModel::MenuMsg);
            layout->updateChatTitle(QString());
            registry->get<Navigator>()->pushUnlessCurrent(QStringLiteral("/"));
        } else {
            registry->get<ToastService>()->showToast(reply.value(QStringLiteral("message")).toString(),
                                                     QStringLiteral("err"));
        }
        if (self)
            setSubmitBtnLoad(false);
    } catch (const std::exception &e) {
        if (self)
            setSubmitBtnLoad(false);
        qCWarning(lcAccount).noquote() << "❌ useLogin 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

/*
 * Checks the sign-in form, sends it and builds up the session from the reply. loginFormValidate()
 * fills the two error texts and starts useLogin() only when both are empty. useLogin() then stores
 * the token, hands it to the API, updates the user record, runs the session steps and finally
 * announces the sign-in and navigates. submitBtnLoad is on for the length of the request and those
 * steps, and also blocks a second submit.
 */
#include "account/LoginPageModel.h"

#include "account/UserInfoJson.h"

#include "account/GeTuiModel.h"
#include "account/UserInfoModel.h"
#include "core/Log.h"
#include "core/Navigator.h"
#include "core/SessionSteps.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "net/StorageService.h"

#include <QJsonObject>
#include <QPointer>

namespace quorix {

LoginPageModel::LoginPageModel(ApiService *api, StorageService *storage, ToastService *toast, UserInfoModel *userInfo,
                               SessionSteps *steps, Navigator *navigator, GeTuiModel *push, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_toast(toast)
    , m_userInfo(userInfo)
    , m_steps(steps)
    , m_navigator(navigator)
    , m_push(push)
{
}

QString LoginPageModel::mobileValidator(const QString &text) const
{
    const QString message = strings().enterMobileTips();
    // Only the length is checked: ten characters give the message, eleven or more pass. An empty
    // result means no error.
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
    // Ignores a second click during a sign-in. useLogin() runs up to its first co_await before it
    // returns, so the flag is already set by then.
    if (m_submitBtnLoad)
        return;
    try {
        m_mobileError = mobileValidator(m_mobile);
        m_passwordError = passwordValidator(m_password);
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ loginFormValidate 出错 " + QString::fromUtf8(e.what());
        return;
    }
    // Emitted for valid input too, so that error texts from an earlier try disappear.
    emit formChanged();
    if (!m_mobileError.isEmpty() || !m_passwordError.isEmpty()) {
        qCInfo(lcAccount).noquote() << "表单验证失败 ❌";
        return;
    }
    useLogin(); // started, not awaited: the screen follows submitBtnLoad
}

QCoro::Task<void> LoginPageModel::useLogin()
{
    // The page can release this model during any of the waits below, so each co_await is followed
    // by a check of self before members are used.
    QPointer<LoginPageModel> self(this);
    try {
        QJsonObject param;
        param.insert(QStringLiteral("mobile"), m_mobile);
        param.insert(QStringLiteral("password"), m_password);
        param.insert(QStringLiteral("userDeviceId"), m_push->clientId());
        param.insert(QStringLiteral("byBearToken"), false);
        setSubmitBtnLoad(true);
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/sys/login"), param);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            const QJsonObject data = reply.object();
            const QString token = data.value(QLatin1String("token")).toString();
            // Read whole before "登录成功" or anything is kept: a reply without a token or a
            // user record that cannot be read is a failed sign-in, and the user is told.
            const QVariantMap userInfo = data.value(QLatin1String("userInfo")).toObject().toVariantMap();
            try {
                if (token.isEmpty())
                    throw std::invalid_argument("the reply has no token");
                // The result is dropped; the call is made for the exception it throws on an
                // unreadable record.
                UserInfoJson::fromJson(userInfo);
            } catch (const std::exception &e) {
                qCWarning(lcAccount).noquote() << "❌ 登录回复无法读取: " + QString::fromUtf8(e.what());
                m_toast->showToast(QStringLiteral("登录失败：服务器的回复无法读取"), ToastService::Error);
                setSubmitBtnLoad(false);
                co_return;
            }
            m_toast->showToast(strings().loginSuccess(), ToastService::Success);
            co_await m_storage->setItem(StorageService::TokenKey, token);
            if (!self)
                co_return;
            // Set before the user record is updated and the session steps run, so that requests
            // they make can use the new token.
            m_api->setToken(token);
            co_await m_userInfo->updateUserInfo(userInfo);
            if (!self)
                co_return;
            // The real-time connection, the calling kit and the conversation catch-up.
            QCoro::Task<void> chain = m_steps->run(true);
            // signedIn() and the page change wait until the steps are done.
            co_await chain;
            if (!self)
                co_return;
            emit signedIn();
            m_navigator->pushUnlessCurrent(QStringLiteral("/"));
        }
        // Also reached when checkReply() turned the reply down, which frees the button for another
        // try. self is checked once more because signedIn() or the navigation may have released
        // the page.
        if (self)
            setSubmitBtnLoad(false);
    } catch (const std::exception &e) {
        // If the page is gone, the error is only logged.
        if (self) {
            setSubmitBtnLoad(false);
            m_toast->showToast(QStringLiteral("登录失败：服务器的回复无法读取"), ToastService::Error);
        }
        qCWarning(lcAccount).noquote() << "❌ useLogin 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

#include "account/RegisterPageModel.h"

#include "account/GeTuiModel.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"

#include <QPointer>

namespace quorix {

namespace {
QVariantMap mobileBody(const QString &mobile)
{
    return {{QStringLiteral("mobile"), mobile}};
}
} // namespace

RegisterPageModel::RegisterPageModel(QObject *parent)
    : QObject(parent)
{
}

RegisterPageModel::~RegisterPageModel() = default;

QString RegisterPageModel::userNameValidator(const QString &text) const
{
    const QString message = strings().enterNicknameTips();
    return text.isEmpty() ? message : QString();
}

QString RegisterPageModel::mobileValidator(const QString &text) const
{
    const QString message = strings().enterMobileTips();
    return text.size() >= 11 ? QString() : message;
}

QString RegisterPageModel::passwordValidator(const QString &text) const
{
    const QString message = strings().enterPasswordTips();
    return text.size() >= 8 && text.size() <= 16 ? QString() : message;
}

QString RegisterPageModel::validateCodeValidator(const QString &text) const
{
    const QString message = strings().enterVerificationTips();
    return text.size() == 6 ? QString() : message;
}

void RegisterPageModel::setCodeState(bool isSendSMS, int time)
{
    if (m_isSendSMS == isSendSMS && m_time == time)
        return;
    m_isSendSMS = isSendSMS;
    m_time = time;
    emit codeStateChanged();
}

void RegisterPageModel::setSubmitBtnLoad(bool on)
{
    if (m_submitBtnLoad == on)
        return;
    m_submitBtnLoad = on;
    emit submitBtnLoadChanged();
}

void RegisterPageModel::registryFormValidate()
{
    if (m_submitBtnLoad)
        return;
    try {
        m_userNameError = userNameValidator(m_userName);
        m_mobileError = mobileValidator(m_mobile);
        m_passwordError = passwordValidator(m_password);
        m_validateCodeError = validateCodeValidator(m_validateCode);
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ registryFormValidate 出错 " + QString::fromUtf8(e.what());
        return;
    }
    emit formChanged();
    if (!m_userNameError.isEmpty() || !m_mobileError.isEmpty() || !m_passwordError.isEmpty()
        || !m_validateCodeError.isEmpty()) {
        qCInfo(lcAccount).noquote() << "表单验证失败 ❌";
        return;
    }
    userRegistry();
}

QCoro::Task<void> RegisterPageModel::userRegistry()
{
    QPointer<RegisterPageModel> self(this);
    auto *registry = ModelRegistry::instance();
    try {
        const QVariantMap param{{"userName", m_userName},
                                {"realName", m_userName},
                                {"mobile", m_mobile},
                                {"password", m_password},
                                {"validateCode", m_validateCode},
                                {"userDeviceId", registry->get<GeTuiModel>()->clientId()}};
        setSubmitBtnLoad(true);
        const QVariantMap reply = co_await registry->get<ApiService>()->post(QStringLiteral("/corvale/sys/register"), param);
        if (!self)
            co_return;
        if (reply.value(QStringLiteral("result")).toBool()) {
            registry->get<ToastService>()->showToast(strings().registerSuccess(), QStringLiteral("success"));
            Clock::instance()->callAfter(ClearFormDelayMs, this, [this] {
                clearForm();
                ModelRegistry::instance()->get<Navigator>()->push(QStringLiteral("/login"));
            });
        } else {
            registry->get<ToastService>()->showToast(reply.value(QStringLiteral("message")).toString(),
                                                     QStringLiteral("err"));
        }
        setSubmitBtnLoad(false);
    } catch (const std::exception &) {
        // Registration shows and logs nothing on an error; the button becomes usable again.
        if (self)
            setSubmitBtnLoad(false);
    }
}

void RegisterPageModel::checkMobile()
{
    if (m_mobile.size() < 11 || m_isSendSMS)
        return;
    runCheckMobile();
}

QCoro::Task<void> RegisterPageModel::runCheckMobile()
{
    QPointer<RegisterPageModel> self(this);
    setCodeState(true, 0);
    try {
        const QVariantMap reply = co_await ModelRegistry::instance()->get<ApiService>()->post(
            QString::fromLatin1("/corvale/sys/checkMobile"), mobileBody(m_mobile));
        if (!self)
            co_return;
        if (reply.value(QStringLiteral("result")).toBool()) {
            co_await sendSMS();
        } else {
            ModelRegistry::instance()->get<ToastService>()->showToast(reply.value(QStringLiteral("message")).toString(),
                                                                      QStringLiteral("err"));
            setCodeState(false, m_time);
        }
    } catch (const std::exception &) {
        if (self)
            setCodeState(false, m_time);
    }
}

QCoro::Task<void> RegisterPageModel::sendSMS()
{
    QPointer<RegisterPageModel> self(this);
    try {
        const QVariantMap reply = co_await ModelRegistry::instance()->get<ApiService>()->post(
            QString::fromLatin1("/corvale/sys/senMobileSMS"), mobileBody(m_mobile));
        if (!self)
            co_return;
        auto *toast = ModelRegistry::instance()->get<ToastService>();
        if (reply.value(QStringLiteral("result")).toBool()) {
            startTimer();
            toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("success"));
        } else {
            toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("err"));
            setCodeState(false, m_time);
        }
    } catch (const std::exception &) {
        if (self)
            setCodeState(false, m_time);
    }
}

void RegisterPageModel::startTimer()
{
    // A new generation cancels any countdown still scheduled.
    const quint64 generation = ++m_timerGeneration;
    m_timerRunning = true;
    setCodeState(true, CountdownSeconds);
    Clock::instance()->callAfter(1000, this, [this, generation] { tick(generation); });
}

void RegisterPageModel::tick(quint64 generation)
{
    if (generation != m_timerGeneration || !m_timerRunning)
        return;
    if (m_time < 1) {
        m_timerRunning = false;
        setCodeState(false, m_time);
        return;
    }
    setCodeState(true, m_time - 1);
    Clock::instance()->callAfter(1000, this, [this, generation] { tick(generation); });
}

void RegisterPageModel::clearForm()
{
    m_userName.clear();
    m_mobile.clear();
    m_password.clear();
    m_validateCode.clear();
    m_userNameError.clear();
    m_mobileError.clear();
    m_passwordError.clear();
    m_validateCodeError.clear();
    emit formChanged();
}

void RegisterPageModel::onClose()
{
    ++m_timerGeneration;
    m_timerRunning = false;
    clearForm();
}

} // namespace quorix

/*
 * Checks the registration form, requests a text-message code for its number and sends the
 * registration. Two flows run independently: registryFormValidate() leads to userRegistry(),
 * guarded by m_submitBtnLoad, and checkMobile() leads through runCheckMobile() and sendSMS() to
 * startTimer() and tick(), guarded by m_isSendSMS. Each guard is raised before its flow first
 * waits, so a second press meanwhile returns at once. m_timerGeneration ties a scheduled tick to
 * the countdown that started it.
 */
#include "account/RegisterPageModel.h"

#include "account/GeTuiModel.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"

#include <QJsonObject>
#include <QPointer>

namespace quorix {

namespace {
QJsonObject mobileBody(const QString &mobile)
{
    QJsonObject body;
    body.insert(QStringLiteral("mobile"), mobile);
    return body;
}
} // namespace

RegisterPageModel::RegisterPageModel(ApiService *api, ToastService *toast, Navigator *navigator, GeTuiModel *push,
                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
    , m_navigator(navigator)
    , m_push(push)
{
}

RegisterPageModel::~RegisterPageModel() = default;

// An empty result means the text is acceptable; registryFormValidate() relies on this in all four
// validators.
QString RegisterPageModel::userNameValidator(const QString &text) const
{
    const QString message = strings().enterNicknameTips();
    return text.isEmpty() ? message : QString();
}

// Only the length counts: 10 characters give the message, 11 or more pass.
QString RegisterPageModel::mobileValidator(const QString &text) const
{
    const QString message = strings().enterMobileTips();
    return text.size() >= 11 ? QString() : message;
}

// Both ends of the range are included: 7 and 17 characters are refused, 8 and 16 pass.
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
    // Both values change before the one signal, so a binding never sees the new flag with the old
    // time.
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
        // All four checks run even when an early one fails, so the form can mark each faulty field
        // at once.
        m_userNameError = userNameValidator(m_userName);
        m_mobileError = mobileValidator(m_mobile);
        m_passwordError = passwordValidator(m_password);
        m_validateCodeError = validateCodeValidator(m_validateCode);
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ registryFormValidate 出错 " + QString::fromUtf8(e.what());
        return;
    }
    // Emitted on success too, because a message left by the previous attempt may just have become
    // empty.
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
    // Becomes null if the model is deleted while the request runs. After the wait, members may be
    // touched only once this has been checked, on the exception path as well.
    QPointer<RegisterPageModel> self(this);
    try {
        QJsonObject param;
        param.insert(QStringLiteral("userName"), m_userName);
        // The form has a single name field, so its text is sent under both keys.
        param.insert(QStringLiteral("realName"), m_userName);
        param.insert(QStringLiteral("mobile"), m_mobile);
        param.insert(QStringLiteral("password"), m_password);
        param.insert(QStringLiteral("validateCode"), m_validateCode);
        param.insert(QStringLiteral("userDeviceId"), m_push->clientId());
        setSubmitBtnLoad(true);
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/sys/register"), param);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            m_toast->showToast(strings().registerSuccess(), ToastService::Success);
            // The success toast stays up for 2 s over the filled form before the fields empty and
            // the sign-in page opens.
            Clock::instance()->callAfter(ClearFormDelayMs, this, [this] {
                clearForm();
                m_navigator->push(QStringLiteral("/login"));
            });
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
    // Marks the control as busy before the wait; checkMobile() then refuses further clicks
    // although no countdown runs yet.
    setCodeState(true, 0);
    try {
        const ApiReply reply =
            co_await m_api->post(QString::fromLatin1("/corvale/sys/checkMobile"), mobileBody(m_mobile));
        if (!self)
            co_return;
        // After a good reply the control stays busy, and sendSMS() either starts the countdown or
        // frees it. No member is used after that inner wait, so it needs no further check of self.
        if (checkReply(reply, m_toast))
            co_await sendSMS();
        else
            setCodeState(false, m_time);
    } catch (const std::exception &) {
        if (self)
            setCodeState(false, m_time);
    }
}

QCoro::Task<void> RegisterPageModel::sendSMS()
{
    QPointer<RegisterPageModel> self(this);
    try {
        const ApiReply reply =
            co_await m_api->post(QString::fromLatin1("/corvale/sys/senMobileSMS"), mobileBody(m_mobile));
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            // The countdown starts only once the server has accepted the request; a refusal or an
            // exception frees the control for another try.
            startTimer();
            m_toast->showToast(reply.message, ToastService::Success);
        } else {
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
    // A tick from an older countdown ends here without scheduling another. If it carries
    // generation 1 and startTimer() has since moved to 2, only the chain of generation 2 goes on.
    if (generation != m_timerGeneration || !m_timerRunning)
        return;
    // Tested before the decrement, so 0 is shown for one tick. From 60, the 60th tick sets 0 and
    // the 61st frees the control.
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
    // A tick already scheduled still carries the old number and does nothing when it runs.
    ++m_timerGeneration;
    m_timerRunning = false;
    clearForm();
}

} // namespace quorix

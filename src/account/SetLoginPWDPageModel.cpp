/*
 * Runs the change-password panel: it checks the three inputs, sends them and reports the result.
 * updateUserPassword() calls validate() first and reaches the server only when that returns an
 * empty string. A successful change emits passwordChanged(), which AppModels connects to the end
 * of the session, and that in turn calls resetSession() here. The inputs can therefore be emptied
 * while updateUserPassword() is still running.
 */
#include "account/SetLoginPWDPageModel.h"

#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"

#include <QJsonObject>
#include <QPointer>

namespace quorix {

namespace {

bool validLength(const QString &text)
{
    return text.size() >= 8 && text.size() <= 16;
}

} // namespace

SetLoginPWDPageModel::SetLoginPWDPageModel(ApiService *api, ToastService *toast, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
{
}

SetLoginPWDPageModel *SetLoginPWDPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<SetLoginPWDPageModel>();
}

// Returns at the first failure, so later inputs are not looked at. An old password of 8 characters
// with a new one of 7 gives setLoginPWDTips2(), whatever the confirmation holds.
QString SetLoginPWDPageModel::validate(const QString &oldPassword, const QString &newPassword, const QString &confirm)
{
    if (!validLength(oldPassword))
        return strings().setLoginPWDTips1();
    if (!validLength(newPassword))
        return strings().setLoginPWDTips2();
    if (confirm.isEmpty() || confirm != newPassword)
        return strings().setPWDErrTips();
    return QString();
}

void SetLoginPWDPageModel::changeOldPWDObscure()
{
    m_oldObscure = !m_oldObscure;
    emit obscureChanged();
}

void SetLoginPWDPageModel::changeNewPWDObscure()
{
    m_newObscure = !m_newObscure;
    emit obscureChanged();
}

void SetLoginPWDPageModel::changeConfirmPWDObscure()
{
    m_confirmObscure = !m_confirmObscure;
    emit obscureChanged();
}

void SetLoginPWDPageModel::setSubmitting(bool on)
{
    if (m_isSubmitting == on)
        return;
    m_isSubmitting = on;
    emit isSubmittingChanged();
}

QCoro::Task<void> SetLoginPWDPageModel::updateUserPassword()
{
    QPointer<SetLoginPWDPageModel> self(this);
    try {
        // Checked before setSubmitting(true), so the early return leaves no busy flag behind.
        const QString problem = validate(m_old, m_new, m_confirm);
        if (!problem.isEmpty()) {
            m_toast->showToast(problem, ToastService::Error);
            co_return;
        }
        QJsonObject body;
        body.insert(QStringLiteral("oldPassword"), m_old);
        body.insert(QStringLiteral("newPassword"), m_new);
        body.insert(QStringLiteral("confirmPassword"), m_confirm);
        setSubmitting(true);
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/imUser/updateUserPassword"), body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            // With a direct connection the session ends inside this emit and the inputs are
            // cleared; nothing below may rely on them.
            emit passwordChanged();
            m_toast->showToast(strings().updateLoginPWDSTips(), ToastService::Success);
        }
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ updateUserPassword 出错 " + QString::fromUtf8(e.what());
    }
    // Reached after a good reply, a refusal and an exception alike, so the busy flag does not stay
    // on.
    if (self)
        setSubmitting(false);
}

// m_isSubmitting is left alone, since this can run in the middle of updateUserPassword(), which
// lowers the flag itself.
void SetLoginPWDPageModel::resetSession()
{
    m_old.clear();
    m_new.clear();
    m_confirm.clear();
    emit inputsChanged();
    m_oldObscure = m_newObscure = m_confirmObscure = true;
    emit obscureChanged();
}

} // namespace quorix

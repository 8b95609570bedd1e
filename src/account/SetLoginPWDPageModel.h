// SetLoginPWDPageModel: the change-password panel — old, new and confirmation inputs, each
// with its show/hide flag, and the change itself. The checks run in order and stop at the
// first failure: old and new password 8 to 16 characters, confirmation equal to the new one
// (the server checks the rest). Once the server has changed it, passwordChanged() tells the
// application, which ends the session; the user signs in again with the new password.
// QML singleton.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ApiService;
class ToastService;

class SetLoginPWDPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString oldPWDInput MEMBER m_old NOTIFY inputsChanged)
    Q_PROPERTY(QString newPWDInput MEMBER m_new NOTIFY inputsChanged)
    Q_PROPERTY(QString confirmPWDInput MEMBER m_confirm NOTIFY inputsChanged)
    Q_PROPERTY(bool oldPWDObscure READ oldPWDObscure NOTIFY obscureChanged)
    Q_PROPERTY(bool newPWDObscure READ newPWDObscure NOTIFY obscureChanged)
    Q_PROPERTY(bool confirmPWDObscure READ confirmPWDObscure NOTIFY obscureChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)

public:
    SetLoginPWDPageModel(ApiService *api, ToastService *toast, QObject *parent = nullptr);
    static SetLoginPWDPageModel *create(QQmlEngine *, QJSEngine *);

    bool oldPWDObscure() const { return m_oldObscure; }
    bool newPWDObscure() const { return m_newObscure; }
    bool confirmPWDObscure() const { return m_confirmObscure; }
    bool isSubmitting() const { return m_isSubmitting; }

    // "" when the three texts may be sent, else the message of the first failed check.
    static QString validate(const QString &oldPassword, const QString &newPassword, const QString &confirm);

    Q_INVOKABLE void changeOldPWDObscure();
    Q_INVOKABLE void changeNewPWDObscure();
    Q_INVOKABLE void changeConfirmPWDObscure();
    Q_INVOKABLE void submit() { updateUserPassword(); }
    QCoro::Task<void> updateUserPassword();
    // The session ended: no password text stays in memory.
    void resetSession();

signals:
    void inputsChanged();
    void obscureChanged();
    void isSubmittingChanged();
    // The server changed the password (and ended every session of the user).
    void passwordChanged();

private:
    void setSubmitting(bool on);

    ApiService *m_api;
    ToastService *m_toast;
    QString m_old;
    QString m_new;
    QString m_confirm;
    bool m_oldObscure = true;
    bool m_newObscure = true;
    bool m_confirmObscure = true;
    bool m_isSubmitting = false;
};

} // namespace quorix

// LoginPageModel: the sign-in form (mobile number, password), its validation on submit and
// the sign-in sequence. `submitBtnLoad` is true while a sign-in is in flight and keeps a
// second press from sending a second request. After a successful sign-in it runs the
// session steps, emits signedIn() (the application sets up the main window) and opens "/".
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ApiService;
class GeTuiModel;
class Navigator;
class SessionSteps;
class StorageService;
class ToastService;
class UserInfoModel;

class LoginPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LoginPageModel comes from AccountPages")
    Q_PROPERTY(QString mobile MEMBER m_mobile NOTIFY formChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY formChanged)
    Q_PROPERTY(QString mobileError READ mobileError NOTIFY formChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
    Q_PROPERTY(bool submitBtnLoad READ submitBtnLoad NOTIFY submitBtnLoadChanged)

public:
    LoginPageModel(ApiService *api, StorageService *storage, ToastService *toast, UserInfoModel *userInfo,
                   SessionSteps *steps, Navigator *navigator, GeTuiModel *push, QObject *parent = nullptr);

    QString mobileError() const { return m_mobileError; }
    QString passwordError() const { return m_passwordError; }
    bool submitBtnLoad() const { return m_submitBtnLoad; }

    // "" when valid, else the message to show under the input. Throw before the text
    // lookup is initialised.
    Q_INVOKABLE QString mobileValidator(const QString &text) const;
    Q_INVOKABLE QString passwordValidator(const QString &text) const;

    // The sign-in button.
    Q_INVOKABLE void loginFormValidate();
    QCoro::Task<void> useLogin();

signals:
    void formChanged();
    void submitBtnLoadChanged();
    // The user is signed in and the session steps ran; "/" opens next.
    void signedIn();

private:
    void setSubmitBtnLoad(bool on);

    ApiService *m_api;
    StorageService *m_storage;
    ToastService *m_toast;
    UserInfoModel *m_userInfo;
    SessionSteps *m_steps;
    Navigator *m_navigator;
    GeTuiModel *m_push;

    QString m_mobile;
    QString m_password;
    QString m_mobileError;
    QString m_passwordError;
    bool m_submitBtnLoad = false;
};

} // namespace quorix

// ProfilePageModel: signing out. useLogout() asks the server to end the session; once it
// agrees, signedOut() tells the application, which ends the session on this side (the one
// way every session ends: AppModels::endSession). A refusal keeps the user signed in.
// `isLoggingOut` drives the spinner of the sign-out button. QML singleton.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ApiService;
class ToastService;

class ProfilePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY isLoggingOutChanged)

public:
    ProfilePageModel(ApiService *api, ToastService *toast, QObject *parent = nullptr);
    static ProfilePageModel *create(QQmlEngine *, QJSEngine *);

    bool isLoggingOut() const { return m_isLoggingOut; }

    // The sign-out button (it stays clickable while a request runs).
    Q_INVOKABLE void logout() { useLogout(); }
    QCoro::Task<void> useLogout();

signals:
    void isLoggingOutChanged();
    // The server ended the session.
    void signedOut();

private:
    void setLoggingOut(bool on);

    ApiService *m_api;
    ToastService *m_toast;
    bool m_isLoggingOut = false;
};

} // namespace quorix

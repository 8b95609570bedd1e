// AccountSetPageModel: cancelling the account. Once the server has cancelled it (its reply's
// data is the boolean true), the user's conversations, messages, call records and contacts
// are removed from the cache and the boxes compacted so that nothing of them stays on disk;
// then accountCancelled() tells the application, which ends the session. QML singleton.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ApiService;
class ToastService;
class UserInfoModel;
namespace store {
class LocalStoreManager;
}

class AccountSetPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    AccountSetPageModel(ApiService *api, ToastService *toast, UserInfoModel *userInfo, store::LocalStoreManager *cache,
                        QObject *parent = nullptr);
    static AccountSetPageModel *create(QQmlEngine *, QJSEngine *);

    // The confirmation's "确定".
    Q_INVOKABLE void cancelAccount() { logOff(); }
    QCoro::Task<void> logOff();

signals:
    void accountCancelled();

private:
    ApiService *m_api;
    ToastService *m_toast;
    UserInfoModel *m_userInfo;
    store::LocalStoreManager *m_cache;
};

} // namespace quorix

// AccountSetPageModel: cancelling the account. Once the server has cancelled it (its reply's
// data is the boolean true), every record of the user of every kind is removed from the cache
// and the boxes compacted so that nothing of them stays on disk; then accountCancelled() tells
// the application, which ends the session and forgets the user's settings (and the pictures,
// when no other account's data remains). QML singleton.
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
    void accountCancelled(qint64 userId);

private:
    ApiService *m_api;
    ToastService *m_toast;
    UserInfoModel *m_userInfo;
    store::LocalStoreManager *m_cache;
};

} // namespace quorix

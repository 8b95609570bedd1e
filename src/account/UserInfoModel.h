// UserInfoModel: holds the signed-in user for the whole program and keeps CurrentUser (what
// the models below the account need of it) in step. Screens bind to `user` (a map of the
// record, empty until the first load). QML singleton.
#pragma once

#include "account/UserInfoJson.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace quorix {

class ApiService;
class CurrentUser;
class StorageService;
class ToastService;

class UserInfoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap user READ userMap NOTIFY userChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY userChanged)

public:
    UserInfoModel(ApiService *api, StorageService *storage, ToastService *toast, CurrentUser *current,
                  QObject *parent = nullptr);
    static UserInfoModel *create(QQmlEngine *, QJSEngine *);

    std::optional<UserInfoJson> user() const { return m_user; }
    QVariantMap userMap() const { return m_user ? m_user->toJson() : QVariantMap(); }
    bool isLoaded() const { return m_user.has_value(); }

    enum class LoadResult { Loaded, Refused, Unreachable };
    // Loads the record from the server; failures are shown or logged, never thrown. Unreachable:
    // no answer (network, time-out) or an unreadable one — worth trying again.
    QCoro::Task<LoadResult> getUserInfo();
    // Throws std::invalid_argument for an unreadable record (the current user stays).
    QCoro::Task<void> updateUserInfo(QVariantMap user);
    // Holds user (nullopt: none) and tells CurrentUser; stores nothing.
    void setUser(const std::optional<UserInfoJson> &user);

signals:
    void userChanged();

private:
    ApiService *m_api;
    StorageService *m_storage;
    ToastService *m_toast;
    CurrentUser *m_current;
    std::optional<UserInfoJson> m_user;
};

} // namespace quorix

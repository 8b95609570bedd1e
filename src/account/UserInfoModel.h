// UserInfoModel: holds the signed-in user for the whole program and keeps CurrentUser (what
// the models below the account need of it) in step. Screens bind to `user`, a SignedInUser
// whose texts are empty until the first load. QML singleton.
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

// What the screens show of the signed-in user, as typed properties (empty while none is loaded).
class SignedInUser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("UserInfoModel.user holds the one signed-in user")
    Q_PROPERTY(qint64 id READ id NOTIFY changed)
    // The id as text, "" while none is loaded (what a drawn default avatar is seeded with).
    Q_PROPERTY(QString idText READ idText NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString realName READ realName NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString mobile READ mobile NOTIFY changed)
    Q_PROPERTY(QString chatNumber READ chatNumber NOTIFY changed)

public:
    using QObject::QObject;

    qint64 id() const { return m_record.id; }
    QString idText() const { return m_record.id ? QString::number(m_record.id) : QString(); }
    QString userName() const { return m_record.userName; }
    QString realName() const { return m_record.realName; }
    QString avatar() const { return m_record.avatar; }
    QString mobile() const { return m_record.mobile; }
    QString chatNumber() const { return m_record.chatNumber; }

    void set(const UserInfoJson &record)
    {
        m_record = record;
        emit changed();
    }

signals:
    void changed();

private:
    UserInfoJson m_record;
};

class UserInfoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quorix::SignedInUser *user READ signedIn CONSTANT)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY userChanged)

public:
    UserInfoModel(ApiService *api, StorageService *storage, ToastService *toast, CurrentUser *current,
                  QObject *parent = nullptr);
    static UserInfoModel *create(QQmlEngine *, QJSEngine *);

    std::optional<UserInfoJson> user() const { return m_user; }
    SignedInUser *signedIn() const { return m_signedIn; }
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
    SignedInUser *m_signedIn;
};

} // namespace quorix

// CallingModel: the signed-in user's presence in the calling kit — signs in with the user's
// kit identity, tells the kit the user's name and avatar, keeps the newest call record up to
// date from the kit's call events, and signs out at logout. The kit brings its own call
// screens; the program starts no calls. One instance for the whole run.
//
// QML: `isLogin` and callingLogout(). Sign-in runs as a session step, not from QML.
#pragma once

#include "account/UserInfoJson.h"
#include "calls/CallingKit.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <optional>

namespace quorix {

class UserInfoModel;
namespace store {
class LocalStoreManager;
}

class CallingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLogin READ isLogin NOTIFY isLoginChanged)

public:
    // kit is not owned and must outlive the model.
    CallingModel(CallingKit *kit, store::LocalStoreManager *store, UserInfoModel *user, QObject *parent = nullptr);
    static CallingModel *create(QQmlEngine *, QJSEngine *);

    bool isLogin() const { return m_isLogin; }

    // Signs in unless signed in already or no user is loaded. Never throws: a failed sign-in
    // is logged and leaves isLogin false, so the next call tries again.
    QCoro::Task<void> callingLogin();
    QCoro::Task<void> setCallingUserInfo();
    // Connects the kit's events to the handlers below; a repeated call adds nothing.
    void registerCallEvents();
    Q_INVOKABLE void callingLogout();

    // The kit's user name for a user: mobile, "_" and the decimal id.
    static QString kitUserId(const UserInfoJson &user);

signals:
    void isLoginChanged();

private:
    void setLogin(bool login);
    std::optional<UserInfoJson> user() const;
    // Started without waiting in the kit's order; a failing cache write is logged.
    void updateCallRecord(qint64 status, std::optional<QString> duration = std::nullopt);

    void onIncomingCall(const QString &callerId, const QStringList &calleeIds, const QString &groupId,
                        CallingKit::MediaType mediaType, const QString &userData);
    void onCallCancelled(const QString &callerId);
    void onCallBegan(const QString &roomId, CallingKit::MediaType mediaType, CallingKit::Role role);
    void onCallEnded(const QString &roomId, CallingKit::MediaType mediaType, CallingKit::Role role,
                     double totalSeconds);
    void onUserRejected(const QString &userId);
    void onUserNoResponse(const QString &userId);

    QPointer<CallingKit> m_kit;
    QPointer<store::LocalStoreManager> m_store;
    UserInfoModel *m_user;
    bool m_isLogin = false;
};

} // namespace quorix

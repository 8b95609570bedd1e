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
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <optional>

namespace quorix {

class UserInfoModel;
class WebSocketManager;
namespace chat {
class MessageIdGenerator;
}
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
    // Where a placed call's chat message goes out, and the ids of the messages this client
    // sends (shared with the chat so that no two messages get one id). Not owned.
    void setChatChannel(WebSocketManager *socket, chat::MessageIdGenerator *ids);

    bool isLogin() const { return m_isLogin; }

    // Signs in unless signed in already or no user is loaded. Never throws: a failed sign-in
    // is logged and leaves isLogin false, so the next call tries again.
    QCoro::Task<void> callingLogin();
    QCoro::Task<void> setCallingUserInfo();
    // Connects the kit's events to the handlers below; a repeated call adds nothing.
    void registerCallEvents();
    Q_INVOKABLE void callingLogout();

    // Calls a friend (by mobile) in their one-to-one chat: rings them through the kit with
    // the id of the call's chat message, then sends that message (content kind 3 audio, 4
    // video), from which both sides' caches make the call's record. Never throws; a refusal
    // comes back as the result's code.
    QCoro::Task<PlacedCall> placeCall(QString friendMobile, bool video);
    // The id of the chat message of a call placed or heard ringing in this run; "" if unknown.
    QString callMessageId(const QString &callId) const { return m_callMessages.value(callId); }

    // The kit's user name for a user: mobile, "_" and the decimal id.
    static QString kitUserId(const UserInfoJson &user);
    static QString kitUserId(const QString &mobile, qint64 id);

signals:
    void isLoginChanged();

private:
    void setLogin(bool login);
    std::optional<UserInfoJson> user() const;
    // The record of the call's chat message when the kit named the call; the newest record
    // when it did not (a kit that cannot tell); a failing cache write is logged.
    void updateCallRecord(const QString &callId, qint64 status, std::optional<QString> duration = std::nullopt);

    void onIncomingCall(const QString &callId, const QString &callerId, const QStringList &calleeIds,
                        const QString &groupId, CallingKit::MediaType mediaType, const QString &userData);
    void onCallPlaced(const QString &callId, const QString &calleeId, CallingKit::MediaType mediaType,
                      const QString &userData);
    void onCallCancelled(const QString &callId, const QString &callerId);
    void onCallBegan(const QString &callId, const QString &roomId, CallingKit::MediaType mediaType,
                     CallingKit::Role role);
    void onCallEnded(const QString &callId, const QString &roomId, CallingKit::MediaType mediaType,
                     CallingKit::Role role, double totalSeconds);
    void onUserRejected(const QString &callId, const QString &userId);
    void onUserNoResponse(const QString &callId, const QString &userId);
    void onUserLineBusy(const QString &callId, const QString &userId);

    QPointer<CallingKit> m_kit;
    QPointer<store::LocalStoreManager> m_store;
    UserInfoModel *m_user;
    bool m_isLogin = false;
    quint64 m_session = 0; // counted up by every sign-out
    quint64 m_loginSession = 0; // the session of the last sign-in asked for
    // Applies record changes that came before their record (the call's message still on its
    // way) once the cache has it.
    void applyPendingRecords();

    // The chat message (its id) of each call this run placed or heard ringing, by call id.
    QHash<QString, QString> m_callMessages;
    struct PendingRecord
    {
        qint64 status = 4;
        std::optional<QString> duration;
    };
    QHash<QString, PendingRecord> m_pendingRecords;
    QPointer<WebSocketManager> m_socket;
    chat::MessageIdGenerator *m_ids = nullptr;
};

} // namespace quorix

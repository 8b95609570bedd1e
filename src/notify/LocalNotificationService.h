// LocalNotificationService: desktop notifications for messages from others. It shows one
// for each message the push handling announces; a click asks for that conversation to be
// opened in the main window (conversationRequested; the application raises the window), the
// "标为已读" action for it to be marked read, and an answer typed into the notification for
// it to be sent there.
// One instance for the whole run, initialised once at start-up before the window is shown.
//
// QML calls nothing here.
#pragma once

#include "notify/NotificationSink.h"
#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace quorix {

class LocalNotificationService : public QObject
{
    Q_OBJECT

public:
    static inline const QString AppName = QStringLiteral("Quorix");
    static inline const QString AppId = QStringLiteral("org.quorix.desktop");
    static inline const QString AppGuid = QStringLiteral("7c1e4a52-93d6-4b8f-a0e5-2f6b9d13c84e");

    // Takes ownership of sink.
    explicit LocalNotificationService(NotificationSink *sink, QObject *parent = nullptr);

    NotificationSink *sink() const { return m_sink; }

    // Registers with the system facility and installs the click handler. A second call does
    // nothing, so clicks are never handled twice.
    QCoro::Task<void> init();

    // A notification for a message from someone else: title, preview and the payload its
    // click carries.
    void notifyMessage(const store::Shared<store::ChatMsgModel> &msg);
    // Payload: "groupId", "groupType", "groupName", "memberCounts", "userName"; "session" is
    // added.
    void showNotification(const QString &body, const QVariantMap &payload, const QString &title);

    // A click on a notification carrying payloadText (the payload map as JSON text). A
    // notification of an ended session opens nothing.
    void handleNotificationClick(const QString &payloadText);
    void handleMarkRead(const QString &payloadText);
    void handleReply(const QString &payloadText, const QString &text);

    // A call ringing here while its window is not in front: the caller's name, what they
    // invite to, and "接听" / "拒绝". withdrawCall() takes it back when the call stops ringing.
    void notifyIncomingCall(const QString &callId, const QString &name, bool video);
    void withdrawCall(const QString &callId);
    // A call that rang here unanswered, told like a message of the chat: its click opens the
    // one-to-one chat (chatGroupId; "" when none is known: the click opens nothing).
    void notifyMissedCall(const QString &chatGroupId, const QString &name, bool video);

    // The session ends: its notifications are taken back, and a click on any that stays on
    // screen is ignored.
    void endSession();

    // The chat title a click opens the conversation with.
    static QString titleFor(const QJsonObject &payload);

signals:
    // The actions of a ringing call's notification, and its click (the call's window).
    void callAnswerRequested(const QString &callId);
    void callRejectRequested(const QString &callId);
    void callWindowRequested(const QString &callId);
    // A click asks for this conversation to be opened, under this title.
    void conversationRequested(const QString &groupId, const QString &title);
    void markReadRequested(const QString &groupId);
    void replyRequested(const QString &groupId, const QString &text);

private:
    // The payload of a notification of this session: its fields, or nothing (logged).
    std::optional<QJsonObject> readPayload(const QString &payloadText) const;

    NotificationSink *m_sink;
    bool m_initialised = false;
    // Carried in every payload as "session"; counted up by endSession().
    qint64 m_session = 1;
    // The payload of each ringing call's notification, by call id.
    QHash<QString, QString> m_callPayloads;
    // The call id a call notification's payload names, when it belongs to this session.
    QString callOf(const QString &payloadText) const;
};

} // namespace quorix

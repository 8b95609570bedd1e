// NotificationSink: the operating system's notification facility as the notification
// service needs it — register once, show one notification carrying a payload text, and
// report a click with that payload (and, where the facility offers them, the "标为已读"
// action and an answer typed into the notification). The adapters in src/platform implement it; the service
// never learns which facility serves.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace quorix {

// What the program registers with: shown name, reverse-domain application id and a fixed
// GUID. A facility uses what it understands (the freedesktop one has no use for the GUID).
struct NotificationRegistration
{
    QString appName;
    QString appId;
    QString guid;
};

class NotificationSink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Never throws; a facility that cannot be reached is logged and its notifications lost.
    virtual QCoro::Task<void> init(NotificationRegistration registration) = 0;
    // Started without waiting: a notification the system refuses is logged and lost, never
    // retried. id is the caller's id (whole seconds); facilities that assign their own ids
    // keep theirs.
    virtual void show(qint64 id, const QString &title, const QString &body, const QString &payload) = 0;
    // Takes back every notification shown so far (one still on its way too) and forgets their
    // payloads: a click on one that stays on screen reports nothing. Used when a session ends.
    virtual void withdrawAll() { }
    // A call ringing here: the notification offers "接听" and "拒绝" (callAnswerRequested,
    // callRejectRequested); a facility without actions shows it as a plain one, whose click
    // reports clicked(). withdraw() takes back the notification shown with this payload.
    virtual void showCall(qint64 id, const QString &title, const QString &body, const QString &payload)
    {
        show(id, title, body, payload);
    }
    virtual void withdraw(const QString &payload) { Q_UNUSED(payload) }

signals:
    // The user clicked a notification this sink showed; payload as given to show().
    void clicked(const QString &payload);
    // The notification's "标为已读" action.
    void markReadRequested(const QString &payload);
    // An answer typed into the notification itself (never empty).
    void replied(const QString &payload, const QString &text);
    // The "接听" and "拒绝" actions of a call's notification.
    void callAnswerRequested(const QString &payload);
    void callRejectRequested(const QString &payload);
};

} // namespace quorix

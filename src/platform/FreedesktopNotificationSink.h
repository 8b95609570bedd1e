// FreedesktopNotificationSink: desktop notifications through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus), as Linux desktops offer it.
// Each notification carries the "default" action, so a click on it comes back as
// ActionInvoked(id, "default") and is reported with the payload shown under that id; the
// "标为已读" action as well, and, on a server with the "inline-reply" capability, a field to
// answer in (NotificationReplied). A service that is not there or does not answer (unlike
// one that refuses a notification) is reported with the notification it lost, so that the
// caller can show it another way.
#pragma once

#include "notify/NotificationSink.h"

#include <QDBusConnection>
#include <QHash>

namespace quorix {

class FreedesktopNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString Interface = QStringLiteral("org.freedesktop.Notifications");

    explicit FreedesktopNotificationSink(QDBusConnection bus = QDBusConnection::sessionBus(),
                                         QObject *parent = nullptr);

    QCoro::Task<void> init(NotificationRegistration registration) override;
    void show(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    void withdrawAll() override;
    void showCall(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    void withdraw(const QString &payload) override;

    // The server's ids of the notifications still on screen.
    QList<uint> shownIds() const { return m_payloads.keys(); }
    // The server offers answering in the notification (known once init() has asked).
    bool inlineReply() const { return m_inlineReply; }

signals:
    // The service was gone or gave no answer: this notification was not shown.
    void serviceFailed(qint64 id, const QString &title, const QString &body, const QString &payload);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);
    void onNotificationReplied(uint id, const QString &text);

private:
    QCoro::Task<void> notify(qint64 id, QString title, QString body, QString payload, bool ringing = false);
    void close(uint serverId);

    QDBusConnection m_bus;
    NotificationRegistration m_registration;
    QHash<uint, QString> m_payloads;
    bool m_subscribed = false;
    // The server reads markup in bodies (its capability "body-markup").
    bool m_bodyMarkup = false;
    bool m_inlineReply = false;
    quint64 m_generation = 0; // counted up by withdrawAll(): a Notify answered later is closed
};

} // namespace quorix

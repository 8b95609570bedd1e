// FreedesktopNotificationSink: desktop notifications through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus), as Linux desktops offer it.
// Each notification carries the "default" action, so a click on it comes back as
// ActionInvoked(id, "default") and is reported with the payload shown under that id.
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

    // The server's ids of the notifications still on screen.
    QList<uint> shownIds() const { return m_payloads.keys(); }

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QCoro::Task<void> notify(qint64 id, QString title, QString body, QString payload);
    void close(uint serverId);

    QDBusConnection m_bus;
    NotificationRegistration m_registration;
    QHash<uint, QString> m_payloads;
    bool m_subscribed = false;
    // The server reads markup in bodies (its capability "body-markup").
    bool m_bodyMarkup = false;
    quint64 m_generation = 0; // counted up by withdrawAll(): a Notify answered later is closed
};

} // namespace quorix

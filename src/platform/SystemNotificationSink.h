// SystemNotificationSink: the notification facility of the desktop the program runs on,
// chosen at init(): the freedesktop notification service when the session bus has one (or
// can start one), else the tray icon's balloons when there is a tray, else nothing (logged
// and dropped). chooseNotificationSink() is the choice alone.
#pragma once

#include "notify/NotificationSink.h"

#include <QDBusConnection>
#include <QPointer>

#include <memory>

#include <QSystemTrayIcon>

namespace quorix {

// Asks the bus without blocking; tray may be null (no tray on this desktop).
QCoro::Task<std::unique_ptr<NotificationSink>> chooseNotificationSink(QDBusConnection bus, QSystemTrayIcon *tray);

class SystemNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    SystemNotificationSink(QDBusConnection bus, QSystemTrayIcon *tray, QObject *parent = nullptr);

    QCoro::Task<void> init(NotificationRegistration registration) override;
    // Before init() has chosen, a notification is logged and dropped.
    void show(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    void withdrawAll() override;

    NotificationSink *chosen() const { return m_chosen; }

private:
    QDBusConnection m_bus;
    QPointer<QSystemTrayIcon> m_tray;
    QPointer<NotificationSink> m_chosen;
};

} // namespace quorix

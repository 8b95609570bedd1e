// SystemNotificationSink: the notification facility of the desktop the program runs on,
// re-chosen whenever it changes: the freedesktop notification service while the session bus
// has one (or can start one), else the tray icon's balloons when there is a tray, else the
// banner in the window (or nothing, logged, when there is no banner either). A watcher on the
// service's bus name chooses again when a service appears or goes away, and a service that
// fails to answer a notification is left for the next route at once, with that notification
// shown there. Each change of route is said once in the log. chooseNotificationRoute() is
// the choice alone.
#pragma once

#include "notify/NotificationSink.h"

#include <QDBusConnection>
#include <QPointer>

#include <memory>

#include <QSystemTrayIcon>

class QDBusServiceWatcher;

namespace quorix {

class FreedesktopNotificationSink;
class NotificationBanner;

enum class NotificationRoute { None, Banner, Tray, Freedesktop };

// Asks the bus without blocking; tray and banner may be null (not on this desktop).
QCoro::Task<NotificationRoute> chooseNotificationRoute(QDBusConnection bus, QSystemTrayIcon *tray,
                                                       NotificationBanner *banner);

class SystemNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    // tray and banner are not owned; either may be null.
    SystemNotificationSink(QDBusConnection bus, QSystemTrayIcon *tray, NotificationBanner *banner = nullptr,
                           QObject *parent = nullptr);
    ~SystemNotificationSink() override;

    QCoro::Task<void> init(NotificationRegistration registration) override;
    // Before init() has chosen, a notification is logged and dropped.
    void show(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    void withdrawAll() override;
    void showCall(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    void withdraw(const QString &payload) override;

    NotificationRoute route() const { return m_route; }
    // The facility of the current route (null before init() and on route None).
    NotificationSink *chosen() const;
    static QString routeName(NotificationRoute route);

signals:
    void routeChanged(quorix::NotificationRoute route);

private:
    // Asks the bus again and switches to what it finds.
    QCoro::Task<void> choose();
    void use(NotificationRoute route);
    // The route to take when the service is not there.
    NotificationRoute fallback() const;
    void adopt(NotificationSink *sink);

    QDBusConnection m_bus;
    QPointer<QSystemTrayIcon> m_tray;
    QPointer<NotificationBanner> m_banner;
    NotificationRegistration m_registration;
    bool m_started = false;
    NotificationRoute m_route = NotificationRoute::None;
    bool m_routeKnown = false;
    // Counted up by each choice: an answer to an older one is not acted on.
    quint64 m_choice = 0;
    QDBusServiceWatcher *m_watcher = nullptr;
    // Each facility made once and kept, so a click on a notification an earlier route showed
    // still opens its conversation.
    FreedesktopNotificationSink *m_freedesktop = nullptr;
    NotificationSink *m_traySink = nullptr;
    NotificationSink *m_bannerSink = nullptr;
};

} // namespace quorix

// TrayNotificationSink: desktop notifications as balloon messages of the tray icon, for
// desktops with a tray but no freedesktop notification service. A balloon shows one message
// at a time, so a click always belongs to the last one shown.
#pragma once

#include "notify/NotificationSink.h"

#include <QPointer>

#include <QSystemTrayIcon>

namespace quorix {

class TrayNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    // tray is the program's tray icon (not owned).
    explicit TrayNotificationSink(QSystemTrayIcon *tray, QObject *parent = nullptr);

    QCoro::Task<void> init(NotificationRegistration registration) override;
    void show(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    // The balloon cannot be taken back; a click on it reports nothing any more.
    void withdrawAll() override { m_lastPayload.clear(); }

private:
    QPointer<QSystemTrayIcon> m_tray;
    QString m_lastPayload;
};

} // namespace quorix

// BannerNotificationSink: notifications as the banner at the top of the window (see
// NotificationBanner), for a desktop with neither a notification service nor a tray.
#pragma once

#include "notify/NotificationSink.h"

#include <QPointer>

namespace quorix {

class NotificationBanner;

class BannerNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    // banner is not owned.
    explicit BannerNotificationSink(NotificationBanner *banner, QObject *parent = nullptr);

    QCoro::Task<void> init(NotificationRegistration registration) override;
    void show(qint64 id, const QString &title, const QString &body, const QString &payload) override;
    void withdrawAll() override;

private:
    QPointer<NotificationBanner> m_banner;
};

} // namespace quorix

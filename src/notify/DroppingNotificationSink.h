// DroppingNotificationSink: stands in where the desktop offers no notification facility at
// all, so the rest of the program need not ask. Every notification is logged and dropped.
#pragma once

#include "notify/NotificationSink.h"

namespace quorix {

class DroppingNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    using NotificationSink::NotificationSink;

    QCoro::Task<void> init(NotificationRegistration registration) override;
    void show(qint64 id, const QString &title, const QString &body, const QString &payload) override;
};

} // namespace quorix

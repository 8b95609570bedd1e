#include "notify/DroppingNotificationSink.h"

#include "notify/NotifyLog.h"

namespace quorix {

QCoro::Task<void> DroppingNotificationSink::init(NotificationRegistration)
{
    qCWarning(lcNotify).noquote() << "⚠️ 桌面没有通知服务：通知将不会显示";
    co_return;
}

void DroppingNotificationSink::show(qint64 id, const QString &, const QString &, const QString &)
{
    // Message texts stay out of the log; the id is enough to see that one was dropped.
    qCInfo(lcNotify).noquote() << "⚠️ 通知未显示（没有通知服务） id=" + QString::number(id);
}

} // namespace quorix

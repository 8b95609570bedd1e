/*
 * Passes notifications to the window's banner and its opened signal back out as clicked; init has
 * nothing to register, and once the banner is destroyed show only logs and withdrawAll does
 * nothing.
 */
#include "notify/BannerNotificationSink.h"

#include "core/NotificationBanner.h"
#include "notify/NotifyLog.h"

namespace quorix {

BannerNotificationSink::BannerNotificationSink(NotificationBanner *banner, QObject *parent)
    : NotificationSink(parent)
    , m_banner(banner)
{
    if (m_banner)
        connect(m_banner, &NotificationBanner::opened, this, &NotificationSink::clicked);
}

QCoro::Task<void> BannerNotificationSink::init(NotificationRegistration)
{
    co_return;
}

void BannerNotificationSink::show(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    if (!m_banner) {
        qCWarning(lcNotify).noquote() << "❌ 通知显示失败 id=" + QString::number(id) + ": 窗口横幅已不存在";
        return;
    }
    // The banner takes no id, so id serves the warning above alone.
    m_banner->show(title, body, payload);
}

void BannerNotificationSink::withdrawAll()
{
    if (m_banner)
        m_banner->clear();
}

} // namespace quorix

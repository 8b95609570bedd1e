/*
 * Shows notifications as tray balloons and remembers the payload of the latest, because
 * messageClicked does not say which balloon was clicked.
 */
#include "platform/TrayNotificationSink.h"

#include "core/Markup.h"
#include "notify/NotifyLog.h"

#include <QSystemTrayIcon>

namespace quorix {

TrayNotificationSink::TrayNotificationSink(QSystemTrayIcon *tray, QObject *parent)
    : NotificationSink(parent)
    , m_tray(tray)
{
    if (m_tray)
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // The payload is empty before the first show() and after withdrawAll(); a click then
            // reports nothing.
            if (!m_lastPayload.isEmpty())
                emit clicked(m_lastPayload);
        });
}

QCoro::Task<void> TrayNotificationSink::init(NotificationRegistration)
{
    qCInfo(lcNotify).noquote() << "✅ 通知以托盘气泡显示";
    co_return;
}

void TrayNotificationSink::show(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    if (!m_tray) {
        qCWarning(lcNotify).noquote() << "❌ 通知显示失败 id=" + QString::number(id) + ": 托盘图标已不存在";
        return;
    }
    // Stored only once the tray is known to exist, so a failed show() leaves the earlier balloon's
    // payload in place.
    m_lastPayload = payload;
    // The balloon guesses markup in both texts, and a message or a name may look like it.
    m_tray->showMessage(Markup::inert(title), Markup::inert(body), QSystemTrayIcon::NoIcon);
}

} // namespace quorix

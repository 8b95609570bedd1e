#include "platform/SystemNotificationSink.h"

#include "notify/DroppingNotificationSink.h"
#include "notify/NotifyLog.h"
#include "platform/FreedesktopNotificationSink.h"
#include "platform/TrayNotificationSink.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSystemTrayIcon>

namespace quorix {

namespace {

// One call to the bus daemon; false when it fails.
QCoro::Task<bool> busSays(QDBusConnection bus, QString method, QVariantList arguments, QString name)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    ask.setArguments(arguments);
    QDBusPendingCall call = bus.asyncCall(ask);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    const QVariant answer = reply.arguments().constFirst();
    // NameHasOwner answers a boolean, ListActivatableNames a list of names.
    if (answer.userType() == QMetaType::Bool)
        co_return answer.toBool();
    co_return answer.toStringList().contains(name);
}

QCoro::Task<bool> hasFreedesktopService(QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return false;
    const QString name = FreedesktopNotificationSink::Service;
    QCoro::Task<bool> owned = busSays(bus, QStringLiteral("NameHasOwner"), QVariantList{name}, name);
    if (co_await owned)
        co_return true;
    // A service the bus starts on the first call counts as there.
    QCoro::Task<bool> activatable = busSays(bus, QStringLiteral("ListActivatableNames"), QVariantList{}, name);
    co_return co_await activatable;
}

} // namespace

QCoro::Task<std::unique_ptr<NotificationSink>> chooseNotificationSink(QDBusConnection bus, QSystemTrayIcon *tray)
{
    QPointer<QSystemTrayIcon> trayAfter(tray);
    QCoro::Task<bool> probing = hasFreedesktopService(bus);
    if (co_await probing)
        co_return std::make_unique<FreedesktopNotificationSink>(bus);
    if (trayAfter)
        co_return std::make_unique<TrayNotificationSink>(trayAfter.data());
    co_return std::make_unique<DroppingNotificationSink>();
}

SystemNotificationSink::SystemNotificationSink(QDBusConnection bus, QSystemTrayIcon *tray, QObject *parent)
    : NotificationSink(parent)
    , m_bus(std::move(bus))
    , m_tray(tray)
{
}

QCoro::Task<void> SystemNotificationSink::init(NotificationRegistration registration)
{
    if (m_chosen)
        co_return;
    QPointer<SystemNotificationSink> self(this);
    QCoro::Task<std::unique_ptr<NotificationSink>> choosing = chooseNotificationSink(m_bus, m_tray.data());
    std::unique_ptr<NotificationSink> sink = co_await choosing;
    if (!self || m_chosen)
        co_return;
    m_chosen = sink.release();
    m_chosen->setParent(this);
    connect(m_chosen, &NotificationSink::clicked, this, &NotificationSink::clicked);
    QCoro::Task<void> registering = m_chosen->init(std::move(registration));
    co_await registering;
}

void SystemNotificationSink::show(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    if (!m_chosen) {
        qCWarning(lcNotify).noquote() << "⚠️ 通知服务尚未就绪，通知未显示 id=" + QString::number(id);
        return;
    }
    m_chosen->show(id, title, body, payload);
}

void SystemNotificationSink::withdrawAll()
{
    if (m_chosen)
        m_chosen->withdrawAll();
}

} // namespace quorix

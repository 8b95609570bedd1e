#include "platform/FreedesktopNotificationSink.h"

#include "notify/NotifyLog.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

namespace quorix {

namespace {
constexpr QLatin1String DefaultAction("default");
// Servers invoke the default action on a click on the notification itself; most never show
// this label as a button.
QString defaultActionLabel()
{
    return QStringLiteral("打开");
}
} // namespace

FreedesktopNotificationSink::FreedesktopNotificationSink(QDBusConnection bus, QObject *parent)
    : NotificationSink(parent)
    , m_bus(std::move(bus))
{
}

QCoro::Task<void> FreedesktopNotificationSink::init(NotificationRegistration registration)
{
    m_registration = std::move(registration);
    if (!m_subscribed) {
        // Subscribed by service name: QtDBus follows whichever connection owns it, also a
        // server that starts (or restarts) later.
        m_subscribed = m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                                     SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onNotificationClosed(uint, uint)));
    }
    if (!m_subscribed)
        qCWarning(lcNotify).noquote() << "❌ 无法订阅通知点击: " + m_bus.lastError().message();

    // The protocol has no registration; asking for the server's name tells in the log which
    // server shows our notifications, and whether one answers at all.
    QPointer<FreedesktopNotificationSink> self(this);
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetServerInformation"));
    QDBusPendingCall call = m_bus.asyncCall(ask);
    const QDBusMessage reply = co_await call;
    if (!self)
        co_return;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        qCInfo(lcNotify).noquote() << "✅ 通知服务: " + reply.arguments().constFirst().toString();
    else
        qCWarning(lcNotify).noquote() << "❌ 通知服务没有应答: " + reply.errorMessage();

    // A server that reads markup in bodies would take a message's "<" and "&" as markup (and
    // load the images a message names): bodies are escaped for it.
    const QDBusMessage askCaps =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
    QDBusPendingCall capsCall = m_bus.asyncCall(askCaps);
    const QDBusMessage caps = co_await capsCall;
    if (!self)
        co_return;
    if (caps.type() == QDBusMessage::ReplyMessage && !caps.arguments().isEmpty())
        m_bodyMarkup = caps.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

void FreedesktopNotificationSink::show(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    notify(id, title, body, payload);
}

QCoro::Task<void> FreedesktopNotificationSink::notify(qint64 id, QString title, QString body, QString payload)
{
    QPointer<FreedesktopNotificationSink> self(this);
    const quint64 generation = m_generation;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    const QStringList actions{DefaultAction, defaultActionLabel()};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_registration.appId}};
    // replaces_id 0: every notification is a new one, even two in the same second.
    if (m_bodyMarkup)
        body = body.toHtmlEscaped();
    message << m_registration.appName << uint(0) << QString() << title << body << actions << hints << int(-1);
    QDBusPendingCall call = m_bus.asyncCall(message);
    const QDBusMessage reply = co_await call;
    if (!self)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotify).noquote() << "❌ 通知显示失败 id=" + QString::number(id) + ": " + reply.errorMessage();
        co_return;
    }
    const uint serverId = reply.arguments().constFirst().toUInt();
    if (generation != m_generation) {
        // Withdrawn while the server was showing it.
        close(serverId);
        co_return;
    }
    m_payloads.insert(serverId, payload);
}

void FreedesktopNotificationSink::withdrawAll()
{
    ++m_generation;
    const QList<uint> shown = m_payloads.keys();
    m_payloads.clear();
    for (const uint serverId : shown)
        close(serverId);
}

void FreedesktopNotificationSink::close(uint serverId)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
    message << serverId;
    // Not waited for: a server that has closed it already answers with an error, which changes nothing.
    m_bus.asyncCall(message);
}

void FreedesktopNotificationSink::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != DefaultAction)
        return;
    // Ids of other programs' notifications come through the same signal.
    const auto it = m_payloads.constFind(id);
    if (it == m_payloads.constEnd())
        return;
    const QString payload = *it;
    emit clicked(payload);
}

void FreedesktopNotificationSink::onNotificationClosed(uint id, uint)
{
    m_payloads.remove(id);
}

} // namespace quorix

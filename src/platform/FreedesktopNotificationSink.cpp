#include "platform/FreedesktopNotificationSink.h"

#include "notify/NotifyLog.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

namespace quorix {

namespace {
constexpr QLatin1String DefaultAction("default");
constexpr QLatin1String MarkReadAction("mark-read");
constexpr QLatin1String AcceptCallAction("accept-call");
constexpr QLatin1String RejectCallAction("reject-call");
// The action key the inline-reply capability asks for.
constexpr QLatin1String ReplyAction("inline-reply");
// A Notify unanswered this long means a service that hangs; the notification goes another way.
constexpr int NotifyTimeoutMs = 5000;

// Errors of the bus itself: the service is not there or does not answer. Anything else is
// the server's own answer (notifications switched off, say), which is respected.
bool serviceBroken(const QDBusMessage &reply)
{
    static const QStringList broken{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.Spawn.ChildExited"),
        QStringLiteral("org.freedesktop.DBus.Error.Spawn.Failed"),
    };
    return reply.type() == QDBusMessage::ErrorMessage && broken.contains(reply.errorName());
}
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
        m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationReplied"), this,
                      SLOT(onNotificationReplied(uint, QString)));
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
    if (caps.type() == QDBusMessage::ReplyMessage && !caps.arguments().isEmpty()) {
        const QStringList capabilities = caps.arguments().constFirst().toStringList();
        m_bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));
        m_inlineReply = capabilities.contains(ReplyAction);
    }
}

void FreedesktopNotificationSink::show(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    notify(id, title, body, payload);
}

void FreedesktopNotificationSink::showCall(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    notify(id, title, body, payload, true);
}

void FreedesktopNotificationSink::withdraw(const QString &payload)
{
    const QList<uint> shown = m_payloads.keys(payload);
    for (const uint serverId : shown) {
        m_payloads.remove(serverId);
        close(serverId);
    }
}

QCoro::Task<void> FreedesktopNotificationSink::notify(qint64 id, QString title, QString body, QString payload,
                                                      bool ringing)
{
    QPointer<FreedesktopNotificationSink> self(this);
    const quint64 generation = m_generation;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    QStringList actions{DefaultAction, defaultActionLabel()};
    if (ringing)
        actions << AcceptCallAction << QStringLiteral("接听") << RejectCallAction << QStringLiteral("拒绝");
    else
        actions << MarkReadAction << QStringLiteral("标为已读");
    if (m_inlineReply && !ringing)
        actions << ReplyAction << QStringLiteral("回复");
    QVariantMap hints{{QStringLiteral("desktop-entry"), m_registration.appId}};
    // A ringing call stays on screen until it is answered, rejected or over (then withdrawn).
    if (ringing)
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    // replaces_id 0: every notification is a new one, even two in the same second.
    const QString shownBody = m_bodyMarkup ? body.toHtmlEscaped() : body;
    message << m_registration.appName << uint(0) << QString() << title << shownBody << actions << hints << int(-1);
    QDBusPendingCall call = m_bus.asyncCall(message, NotifyTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (!self)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotify).noquote() << "❌ 通知显示失败 id=" + QString::number(id) + ": " + reply.errorMessage();
        if (serviceBroken(reply) && generation == m_generation)
            emit serviceFailed(id, title, body, payload);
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
    if (actionKey != DefaultAction && actionKey != MarkReadAction && actionKey != AcceptCallAction
        && actionKey != RejectCallAction)
        return;
    // Ids of other programs' notifications come through the same signal.
    const auto it = m_payloads.constFind(id);
    if (it == m_payloads.constEnd())
        return;
    const QString payload = *it;
    if (actionKey == MarkReadAction)
        emit markReadRequested(payload);
    else if (actionKey == AcceptCallAction)
        emit callAnswerRequested(payload);
    else if (actionKey == RejectCallAction)
        emit callRejectRequested(payload);
    else
        emit clicked(payload);
}

void FreedesktopNotificationSink::onNotificationReplied(uint id, const QString &text)
{
    const auto it = m_payloads.constFind(id);
    if (it == m_payloads.constEnd() || text.trimmed().isEmpty())
        return;
    const QString payload = *it;
    emit replied(payload, text);
}

void FreedesktopNotificationSink::onNotificationClosed(uint id, uint)
{
    m_payloads.remove(id);
}

} // namespace quorix

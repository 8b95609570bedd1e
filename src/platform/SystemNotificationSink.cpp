/*
 * Routes notifications to one of three facilities and switches between them while the program
 * runs. init() starts a watcher on the service's bus name and makes the first choice; choose()
 * asks the bus and hands the answer to use(), which creates the facility if needed, records the
 * route and announces a change. The show calls go to the current facility alone, while the
 * withdraw calls reach each one created so far. Since the bus is asked asynchronously, m_choice
 * numbers the choices so that a late answer cannot undo a newer one.
 */
#include "platform/SystemNotificationSink.h"

#include "core/NotificationBanner.h"
#include "notify/BannerNotificationSink.h"
#include "notify/NotifyLog.h"
#include "platform/FreedesktopNotificationSink.h"
#include "platform/TrayNotificationSink.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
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
    // An error reply, such as one for a timeout, counts as "no", so the caller moves on to its
    // next option.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    const QVariant answer = reply.arguments().constFirst();
    // NameHasOwner answers a boolean, ListActivatableNames a list of names.
    if (answer.userType() == QMetaType::Bool)
        co_return answer.toBool();
    // The name is needed only here: NameHasOwner receives it as an argument, whereas the list of
    // names has to be searched for it.
    co_return answer.toStringList().contains(name);
}

QCoro::Task<bool> hasFreedesktopService(QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return false;
    const QString name = FreedesktopNotificationSink::Service;
    QCoro::Task<bool> owned = busSays(bus, QStringLiteral("NameHasOwner"), QVariantList{name}, name);
    // A running service settles the question, so the second call is made only when the name has no
    // owner.
    if (co_await owned)
        co_return true;
    // A service the bus starts on the first call counts as there.
    QCoro::Task<bool> activatable = busSays(bus, QStringLiteral("ListActivatableNames"), QVariantList{}, name);
    co_return co_await activatable;
}

// The tray is preferred to the banner; this order serves both the first choice and the later
// fallback().
NotificationRoute withoutService(QSystemTrayIcon *tray, NotificationBanner *banner)
{
    if (tray)
        return NotificationRoute::Tray;
    if (banner)
        return NotificationRoute::Banner;
    return NotificationRoute::None;
}

} // namespace

QCoro::Task<NotificationRoute> chooseNotificationRoute(QDBusConnection bus, QSystemTrayIcon *tray,
                                                       NotificationBanner *banner)
{
    // Either object may be destroyed while the bus is being asked. The QPointers then turn null,
    // and that route is passed over instead of being chosen with a dangling pointer.
    QPointer<QSystemTrayIcon> trayAfter(tray);
    QPointer<NotificationBanner> bannerAfter(banner);
    QCoro::Task<bool> probing = hasFreedesktopService(bus);
    if (co_await probing)
        co_return NotificationRoute::Freedesktop;
    co_return withoutService(trayAfter.data(), bannerAfter.data());
}

SystemNotificationSink::SystemNotificationSink(QDBusConnection bus, QSystemTrayIcon *tray, NotificationBanner *banner,
                                               QObject *parent)
    : NotificationSink(parent)
    , m_bus(std::move(bus))
    , m_tray(tray)
    , m_banner(banner)
{
}

SystemNotificationSink::~SystemNotificationSink() = default;

QString SystemNotificationSink::routeName(NotificationRoute route)
{
    switch (route) {
    case NotificationRoute::Freedesktop: return QStringLiteral("桌面通知服务");
    case NotificationRoute::Tray: return QStringLiteral("托盘气泡");
    case NotificationRoute::Banner: return QStringLiteral("窗口内横幅");
    // None leaves the switch for the return below. Without a default label, a compiler that checks
    // enum switches can point out a newly added route that has no name here.
    case NotificationRoute::None: break;
    }
    return QStringLiteral("无（通知将丢失）");
}

// use() creates the facility before it stores the route, so a route other than None has a sink to
// return here.
NotificationSink *SystemNotificationSink::chosen() const
{
    switch (m_route) {
    case NotificationRoute::Freedesktop: return m_freedesktop;
    case NotificationRoute::Tray: return m_traySink;
    case NotificationRoute::Banner: return m_bannerSink;
    case NotificationRoute::None: break;
    }
    return nullptr;
}

QCoro::Task<void> SystemNotificationSink::init(NotificationRegistration registration)
{
    // A second call returns at once, even if the first is still waiting for the bus, and its
    // registration is not taken over.
    if (m_started)
        co_return;
    m_started = true;
    m_registration = std::move(registration);
    // Without a bus connection there is nothing to watch; choose() below then settles on the tray,
    // the banner or nothing.
    if (m_bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(FreedesktopNotificationSink::Service, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &newOwner) {
                    // An empty new owner means the service has left the bus, so the fallback is
                    // taken without asking. A new owner leads to a full choice, whose dropped task
                    // still runs to its end.
                    if (newOwner.isEmpty())
                        use(fallback());
                    else
                        choose();
                });
    }
    QCoro::Task<void> choosing = choose();
    co_await choosing;
}

NotificationRoute SystemNotificationSink::fallback() const
{
    return withoutService(m_tray.data(), m_banner.data());
}

QCoro::Task<void> SystemNotificationSink::choose()
{
    QPointer<SystemNotificationSink> self(this);
    // Each choice takes its own number. If two overlap as 1 and 2, the answer to 1 finds m_choice
    // at 2 or more and is dropped, whichever arrives first. use() counts up as well, so a fallback
    // taken meanwhile also outdates a pending answer.
    const quint64 choice = ++m_choice;
    QCoro::Task<NotificationRoute> probing = chooseNotificationRoute(m_bus, m_tray.data(), m_banner.data());
    const NotificationRoute route = co_await probing;
    // self has to be tested first: if the sink was destroyed during the wait, reading m_choice
    // would touch freed memory.
    if (!self || choice != m_choice)
        co_return;
    // Worked out before use(), which overwrites m_route; afterwards an arrival could not be told
    // from a service that was already in use.
    const bool arriving = route == NotificationRoute::Freedesktop && m_route != NotificationRoute::Freedesktop;
    use(route);
    // Asked on every arrival: a restarted server may offer other capabilities.
    if (arriving) {
        QPointer<FreedesktopNotificationSink> freedesktop(m_freedesktop);
        QCoro::Task<void> registering = freedesktop->init(m_registration);
        co_await registering;
    }
}

// Makes this object the sink's owner and forwards its signals as its own. The connections stay
// when the route changes, so callers connect once, to this object only.
void SystemNotificationSink::adopt(NotificationSink *sink)
{
    sink->setParent(this);
    connect(sink, &NotificationSink::clicked, this, &NotificationSink::clicked);
    connect(sink, &NotificationSink::markReadRequested, this, &NotificationSink::markReadRequested);
    connect(sink, &NotificationSink::replied, this, &NotificationSink::replied);
    connect(sink, &NotificationSink::callAnswerRequested, this, &NotificationSink::callAnswerRequested);
    connect(sink, &NotificationSink::callRejectRequested, this, &NotificationSink::callRejectRequested);
}

void SystemNotificationSink::use(NotificationRoute route)
{
    // Any later answer of an earlier choice is stale now.
    ++m_choice;
    switch (route) {
    case NotificationRoute::Freedesktop:
        if (!m_freedesktop) {
            m_freedesktop = new FreedesktopNotificationSink(m_bus);
            adopt(m_freedesktop);
            connect(m_freedesktop, &FreedesktopNotificationSink::serviceFailed, this,
                    [this](qint64 id, const QString &title, const QString &body, const QString &payload) {
                        // Several may fail at once; the route changes (and is logged) once.
                        if (m_route == NotificationRoute::Freedesktop)
                            use(fallback());
                        // Runs after the switch, so the failed notification goes to the new route.
                        // If three fail together, the first moves the route from the service to,
                        // say, the tray, and the other two are only shown again there. On route
                        // None there is no sink and the notification is dropped.
                        if (NotificationSink *next = chosen())
                            next->show(id, title, body, payload);
                    });
        }
        break;
    case NotificationRoute::Tray:
        if (!m_traySink) {
            m_traySink = new TrayNotificationSink(m_tray.data());
            adopt(m_traySink);
        }
        break;
    case NotificationRoute::Banner:
        if (!m_bannerSink) {
            m_bannerSink = new BannerNotificationSink(m_banner.data());
            adopt(m_bannerSink);
        }
        break;
    case NotificationRoute::None: break;
    }
    // m_route starts as None, so without m_routeKnown a first choice of None would look like no
    // change and would be neither logged nor announced.
    if (m_routeKnown && route == m_route)
        return;
    m_routeKnown = true;
    m_route = route;
    if (route == NotificationRoute::None)
        qCWarning(lcNotify).noquote() << "⚠️ 通知途径: " + routeName(route);
    else
        qCInfo(lcNotify).noquote() << "✅ 通知途径: " + routeName(route);
    // Emitted last, so that a slot calling route() or chosen() already sees the new facility.
    emit routeChanged(route);
}

void SystemNotificationSink::show(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    NotificationSink *sink = chosen();
    if (!sink) {
        qCWarning(lcNotify).noquote() << "⚠️ 没有可用的通知途径，通知未显示 id="
                                             + QString::number(id);
        return;
    }
    sink->show(id, title, body, payload);
}

void SystemNotificationSink::showCall(qint64 id, const QString &title, const QString &body, const QString &payload)
{
    if (NotificationSink *sink = chosen())
        sink->showCall(id, title, body, payload);
    else
        show(id, title, body, payload);
}

void SystemNotificationSink::withdraw(const QString &payload)
{
    // Goes through the facilities of earlier routes too, since their notifications may still be on
    // screen; those never created are null and skipped. The cast gives the list a single element
    // type, which the loop needs to deduce it.
    for (NotificationSink *sink : {static_cast<NotificationSink *>(m_freedesktop), m_traySink, m_bannerSink})
        if (sink)
            sink->withdraw(payload);
}

void SystemNotificationSink::withdrawAll()
{
    for (NotificationSink *sink : {static_cast<NotificationSink *>(m_freedesktop), m_traySink, m_bannerSink})
        if (sink)
            sink->withdrawAll();
}

} // namespace quorix

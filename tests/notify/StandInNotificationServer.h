// StandInNotificationServer: a freedesktop notification server for tests, registered on a
// private session bus as org.freedesktop.Notifications. It records every Notify call,
// answers with increasing ids, can refuse or break, and lets the test play the user's click
// (ActionInvoked), an answer typed into it (NotificationReplied) and the closing of a
// notification.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quorix::test {

class StandInNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");

    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    QList<Call> calls;
    QList<uint> closed; // ids the program asked to close
    bool refuse = false;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};

    // Exports the object and takes the service name on bus (a connection of its own, so the
    // program under test talks to it through the bus like to any other server).
    bool registerOn(QDBusConnection bus)
    {
        m_bus = bus;
        return bus.registerObject(Path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
               && bus.registerService(Service);
    }
    bool takeName() { return m_bus.registerService(Service); }
    bool releaseName() { return m_bus.unregisterService(Service); }
    // The name stays taken but nothing answers on it, as with a server that broke.
    void withdrawObject() { m_bus.unregisterObject(Path); }
    bool restoreObject()
    {
        return m_bus.registerObject(Path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    }

    void click(uint id, const QString &action = QStringLiteral("default")) { emit ActionInvoked(id, action); }
    void close(uint id) { emit NotificationClosed(id, 2); }
    // The user answered in the notification (servers with the "inline-reply" capability).
    void reply(uint id, const QString &text) { emit NotificationReplied(id, text); }

    static QString text(const QVariant &value)
    {
        return value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
                                                               : value.toString();
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("notifications are switched off"));
            return 0;
        }
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, m_nextId});
        return m_nextId++;
    }
    QStringList GetCapabilities() { return capabilities; }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("Quorix tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }
    void CloseNotification(uint id)
    {
        closed.append(id);
        emit NotificationClosed(id, 3);
    }

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
    void NotificationReplied(uint id, const QString &text);

private:
    QDBusConnection m_bus{QString()};
    uint m_nextId = 1;
};

} // namespace quorix::test

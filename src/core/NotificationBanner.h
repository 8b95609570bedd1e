// NotificationBanner: the last way a notification reaches the person when the desktop has
// neither a notification service nor a tray: a banner at the top of the window, showing the
// newest notification until it is opened or dismissed (or the next one takes its place).
// Opening it reports the payload it was shown with. The view only draws these properties.
// QML singleton `NotificationBanner`.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class NotificationBanner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit NotificationBanner(QObject *parent);

    bool isVisible() const { return !m_payload.isEmpty(); }
    QString title() const { return m_title; }
    QString body() const { return m_body; }

    // Replaces whatever the banner shows.
    void show(const QString &title, const QString &body, const QString &payload);
    // Takes the banner back (a session ended); nothing is reported.
    void clear();

    // The person opens the banner: it goes away and its payload is reported.
    Q_INVOKABLE void open();
    Q_INVOKABLE void dismiss();

    static NotificationBanner *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();
    void opened(const QString &payload);

private:
    QString m_title;
    QString m_body;
    QString m_payload;
};

} // namespace quorix

// LocalNotificationService: desktop notifications for messages from others. The push
// handling shows them through the DesktopNotifier interface; a click opens that
// conversation in the main window (message list, chat switched, unread cleared, title set)
// without showing or focusing the window. One instance for the whole run, initialised once
// at start-up before the window is shown.
//
// QML calls nothing here.
#pragma once

#include "notify/NotificationSink.h"
#include "realtime/DesktopNotifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

namespace quorix {

class MainLayoutPageModel;
namespace chat {
class ChatPageModel;
}
namespace store {
class LocalStoreManager;
}

class LocalNotificationService : public QObject, public DesktopNotifier
{
    Q_OBJECT

public:
    static inline const QString AppName = QStringLiteral("Quorix");
    static inline const QString AppId = QStringLiteral("org.quorix.desktop");
    static inline const QString AppGuid = QStringLiteral("7c1e4a52-93d6-4b8f-a0e5-2f6b9d13c84e");

    // Takes ownership of sink; the models are the registry's permanent ones.
    LocalNotificationService(NotificationSink *sink, chat::ChatPageModel *chat, store::LocalStoreManager *store,
                             MainLayoutPageModel *layout, QObject *parent = nullptr);

    NotificationSink *sink() const { return m_sink; }

    // Registers with the system facility and installs the click handler. A second call does
    // nothing, so clicks are never handled twice.
    QCoro::Task<void> init();

    // Payload: "groupId", "groupType", "groupName", "memberCounts", "userName".
    void showNotification(const QString &body, const QVariantMap &payload, const QString &title) override;

    // A click on a notification carrying payloadText (the payload map as JSON text).
    QCoro::Task<void> handleNotificationClick(QString payloadText);

    // The chat title a click opens the conversation with.
    static QString titleFor(const QJsonObject &payload);

private:
    NotificationSink *m_sink;
    QPointer<chat::ChatPageModel> m_chat;
    QPointer<store::LocalStoreManager> m_store;
    QPointer<MainLayoutPageModel> m_layout;
    bool m_initialised = false;
};

} // namespace quorix

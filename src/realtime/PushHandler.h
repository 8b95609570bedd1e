// PushHandler: turns each frame the server pushes into changes of the cache, of the open
// chat and of the other models, and into desktop notifications — chat messages, the
// friend-check refusal "440", friend-relation changes, moment likes and comments, system
// notices. A frame that cannot be read is dropped with a log line; the next frame is
// handled normally. The cache's operations are synchronous, so each frame is handled to
// its end before the next one starts and no merge can interleave with another.
#pragma once

#include "realtime/PushTargets.h"
#include "realtime/SessionUser.h"

#include <QJsonObject>
#include <QObject>

namespace quorix::store {
class LocalStoreManager;
}

namespace quorix {

class DesktopNotifier;

class PushHandler : public QObject
{
    Q_OBJECT

public:
    PushHandler(store::LocalStoreManager *store, SessionUserSource user, QObject *parent = nullptr);

    PushTargets &targets() { return m_targets; }
    // Not owned; null: no notifications.
    void setNotifier(DesktopNotifier *notifier) { m_notifier = notifier; }

    // One received text frame.
    void handleFrame(const QString &frame);

    static QString friendCheckText();

private:
    qint64 currentUserId() const;
    void handleChat(const QJsonObject &message);
    void handleFriendCheck(const QJsonObject &message);
    void handleMoment(const QJsonObject &message);
    void handleNotice(const QJsonObject &message);
    void notify(const store::ChatMsgModel &msg);

    store::LocalStoreManager *m_store;
    SessionUserSource m_user;
    PushTargets m_targets;
    DesktopNotifier *m_notifier = nullptr;
};

} // namespace quorix

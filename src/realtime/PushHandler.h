// PushHandler: turns each frame the server pushes into changes of the cache — chat
// messages, the friend-check refusal "440", moment likes and comments, system notices — and
// announces the pushes that concern models beyond the cache (a message from someone else to
// notify, friend relations, a group's status and members). The cache announces its own
// changes. A frame that cannot be read is dropped with a log line; the next frame is
// handled normally. The cache's operations are synchronous, so each frame is handled to its
// end before the next one starts and no merge can interleave with another.
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QJsonObject>
#include <QObject>

namespace quorix {

class ChatFocus;
class CurrentUser;

class PushHandler : public QObject
{
    Q_OBJECT

public:
    PushHandler(store::LocalStoreManager *store, CurrentUser *user, ChatFocus *focus, QObject *parent = nullptr);

    // One received text frame.
    void handleFrame(const QString &frame);

    static QString friendCheckText();

signals:
    // A chat message from someone else was pushed and stored (as the cache holds it) and is to
    // be announced: not a repeated push, not in a muted conversation.
    void messageReceived(const quorix::store::Shared<quorix::store::ChatMsgModel> &msg);
    // The server's echo of a message the user sent (from this or another device), whether or
    // not the cache could keep it.
    void ownMessageEchoed(const QString &msgId);
    // The server refused a message the user sent, and said so ("440": friends only).
    void ownMessageRefused(const QString &msgId);
    // "FriendBindChange": friend requests or friendships changed.
    void friendRelationChanged();
    // Sending in this group was restricted to its creator (true) or opened again.
    void groupStatusChanged(const QString &groupId, bool disabled);
    // Someone else joined or left this group.
    void groupMembersChanged(const QString &groupId);
    // The user can no longer write to this group: removed from it ("removed") or the group was
    // dismissed ("dismissed").
    void groupClosed(const QString &groupId, const QString &reason);

private:
    qint64 currentUserId() const;
    void handleChat(const QJsonObject &message);
    void handleFriendBind(const QJsonObject &message);
    void handleFriendCheck(const QJsonObject &message);
    void handleMoment(const QJsonObject &message);
    void handleNotice(const QJsonObject &message);

    store::LocalStoreManager *m_store;
    CurrentUser *m_user;
    ChatFocus *m_focus;
};

} // namespace quorix

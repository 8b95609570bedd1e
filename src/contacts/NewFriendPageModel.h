// NewFriendPageModel: accepting and rejecting friend requests. Accepting creates the
// one-to-one chat with the new friend, has it opened (chatCreated) and greets there ("我是"
// and the user's name); either way the requests and the directory are read again
// (applyHandled). One decision is sent at a time.
//
// QML singleton: `busy`, useHandleFriendApply(row) and useUnHandleFriendApply(id).
#pragma once

#include "wire/FriendWire.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class ApiService;
class CurrentUser;
class ToastService;
namespace chat {
class ChatPageModel;
}
} // namespace quorix

namespace quorix::contacts {

class FriendApplyListModel;

class NewFriendPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static inline const QString AcceptPath = QStringLiteral("/corvale/imUserFriend/handleFriendApply");
    static inline const QString RejectPath = QStringLiteral("/corvale/imUserFriend/unHandleFriendApply2");

    NewFriendPageModel(ApiService *api, ToastService *toast, CurrentUser *user, chat::ChatPageModel *chat,
                       FriendApplyListModel *requests, QObject *parent = nullptr);
    static NewFriendPageModel *create(QQmlEngine *, QJSEngine *);

    bool busy() const { return m_busy; }

    // The "通过" button of the request shown at this row of the request list.
    Q_INVOKABLE void useHandleFriendApply(int row);
    // The "拒绝" button: the request of this user.
    Q_INVOKABLE void useUnHandleFriendApply(qint64 id);
    QCoro::Task<void> accept(wire::FriendApplyItemJson request);
    QCoro::Task<void> reject(qint64 id);

signals:
    void busyChanged();
    // A request was accepted or rejected: the requests (and, accepted, the directory) changed.
    void applyHandled(bool accepted);
    // The chat with a friend just accepted exists under this id: it is to be opened (behind
    // the menu shown now) under this title.
    void chatCreated(const QString &groupId, const QString &title);

private:
    void setBusy(bool busy);

    ApiService *m_api;
    ToastService *m_toast;
    CurrentUser *m_user;
    chat::ChatPageModel *m_chat;
    FriendApplyListModel *m_requests;
    bool m_busy = false;
};

} // namespace quorix::contacts

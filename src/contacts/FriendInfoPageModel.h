// FriendInfoPageModel: the contact whose profile is on display — in the contacts pane, or in a
// dialog over a chat. It shows the cached record at once and refreshes it by a search; it opens
// the one-to-one chat with a friend (chatRequested: the window opens that chat) and the
// send-request form for a user who is not a friend (applyDialogRequested). The record follows
// the cache while it is cached; a record that went away stays on display.
//
// QML singleton: the displayed record's fields, `remarkText`, goChat() and goApplyFriend().
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class CurrentUser;
namespace chat {
class ChatPageModel;
}
} // namespace quorix

namespace quorix::contacts {

class ApplyFriendPageModel;
class SearchFriendPageModel;

class FriendInfoPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasContact READ hasContact NOTIFY contactChanged)
    Q_PROPERTY(qint64 friendId READ friendId NOTIFY contactChanged)
    Q_PROPERTY(QString mobile READ mobile NOTIFY contactChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY contactChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY contactChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY contactChanged)
    Q_PROPERTY(QString chatNumber READ chatNumber NOTIFY contactChanged)
    Q_PROPERTY(bool isFriend READ isFriend NOTIFY contactChanged)
    Q_PROPERTY(bool systemUser READ systemUser NOTIFY contactChanged)
    // "未设置" while the relation's name is the real name, else that name (the remark).
    Q_PROPERTY(QString remarkText READ remarkText NOTIFY contactChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    FriendInfoPageModel(store::LocalStoreManager *store, chat::ChatPageModel *chat, SearchFriendPageModel *search,
                        ApplyFriendPageModel *apply, CurrentUser *user, QObject *parent = nullptr);
    static FriendInfoPageModel *create(QQmlEngine *, QJSEngine *);

    store::Shared<store::ContactsModel> contact() const { return m_contact; }
    bool hasContact() const { return bool(m_contact); }
    qint64 friendId() const { return m_contact ? m_contact->friendId : 0; }
    QString mobile() const { return m_contact ? m_contact->mobile : QString(); }
    QString userName() const { return m_contact ? m_contact->userName : QString(); }
    QString displayName() const;
    QString avatar() const { return m_contact ? m_contact->avatar : QString(); }
    QString chatNumber() const { return m_contact ? m_contact->chatNumber : QString(); }
    bool isFriend() const { return m_contact && m_contact->isFriend; }
    bool systemUser() const { return m_contact && m_contact->systemUser != 0; }
    QString remarkText() const;
    bool busy() const { return m_busy; }

    // Shows the cached contact with this mobile number, then refreshes it by a search.
    QCoro::Task<void> initFriendInfo(QString mobile);
    // Reads the cached contact with this mobile number again.
    Q_INVOKABLE void updateFriendInfo(const QString &mobile);
    // A chat asked for a profile: shown at once from the cache in a dialog, then refreshed.
    void showProfileDialog(const QString &mobile);
    // A chat partner who is not a friend: found by id, then the send-request dialog opens.
    QCoro::Task<void> applyFromChat(qint64 userId);

    // The "发送消息" action.
    Q_INVOKABLE void goChat();
    QCoro::Task<void> openChat();
    // The "添加到通讯录" button.
    Q_INVOKABLE void goApplyFriend();

    void reset();

signals:
    void contactChanged();
    void busyChanged();
    // The chat with the displayed friend (created first when there was none) is to be opened
    // under this title.
    void chatRequested(const QString &groupId, const QString &title);
    void profileDialogRequested();
    void applyDialogRequested();

private:
    void setContact(store::Shared<store::ContactsModel> contact);
    void followCache();

    store::LocalStoreManager *m_store;
    chat::ChatPageModel *m_chat;
    SearchFriendPageModel *m_search;
    ApplyFriendPageModel *m_apply;
    CurrentUser *m_user;
    store::Shared<store::ContactsModel> m_contact;
    bool m_busy = false;
};

} // namespace quorix::contacts

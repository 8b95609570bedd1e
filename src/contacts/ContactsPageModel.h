// ContactsPageModel: the signed-in user's directory and friend requests. The directory is shown
// from the cache at once and refreshed from the server; letters are derived here ("#" last),
// the list is sorted by letter and filtered by the search text. The friend requests are read
// again by every check, which also counts the contacts badge (announced with badgeCounted).
// Choosing a directory row asks for that friend's profile (friendInfoRequested); the
// composition root shows it.
//
// QML singleton: `contacts` (all rows), `filtered` (friends matching the search text),
// `friendApplyList`, `letterList`, `searchText`, and openPane / checkFriendInfo.
#pragma once

#include "contacts/ContactFilterModel.h"
#include "contacts/ContactListModel.h"
#include "contacts/FriendApplyListModel.h"
#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class ApiService;
class CurrentUser;
class ToastService;
} // namespace quorix

namespace quorix::contacts {

class ContactsPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quorix::contacts::ContactListModel *contacts READ contacts CONSTANT)
    Q_PROPERTY(quorix::contacts::ContactFilterModel *filtered READ filtered CONSTANT)
    Q_PROPERTY(quorix::contacts::FriendApplyListModel *friendApplyList READ friendApplyList CONSTANT)
    Q_PROPERTY(QStringList letterList READ letterList NOTIFY letterListChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE updateSearchText NOTIFY searchTextChanged)

public:
    static inline const QString FriendListPath = QStringLiteral("/corvale/imUserFriend/getMyFriendList");
    static inline const QString FriendApplyPath = QStringLiteral("/corvale/imUserFriend/checkFriendApply");

    ContactsPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                      QObject *parent = nullptr);
    static ContactsPageModel *create(QQmlEngine *, QJSEngine *);

    ContactListModel *contacts() const { return m_list; }
    ContactFilterModel *filtered() const { return m_filtered; }
    FriendApplyListModel *friendApplyList() const { return m_applies; }
    QStringList letterList() const { return m_letterList; }
    QString searchText() const { return m_filtered->searchText(); }
    // The directory, sorted, with its letter headers.
    const QList<ContactEntry> &contactsList() const { return m_contactsList; }

    // Shows the cache, then refreshes from the server.
    QCoro::Task<void> initContacts();
    // Refreshes from the server and reads the cache again.
    QCoro::Task<void> getMyFriendList();
    // Sorts the directory by letter and marks the first entry of each letter.
    void initSort();
    // Reads the friend requests again and counts the badge.
    QCoro::Task<void> checkFriendApply();

    // The contacts pane opened: the directory and the requests, neither awaited.
    Q_INVOKABLE void openPane();
    Q_INVOKABLE void updateSearchText(const QString &text);
    // Shows the profile of the directory's contact with this mobile number.
    Q_INVOKABLE void checkFriendInfo(const QString &mobile);

    // The session ended: nothing of its user stays, and replies still on their way are dropped.
    void reset();

signals:
    void letterListChanged();
    void searchTextChanged();
    // The friend requests were counted: the contacts badge shows count.
    void badgeCounted(int count);
    // A contact's profile should be shown in the contacts pane.
    void friendInfoRequested(const QString &mobile);

private:
    void setContactsList(QList<ContactEntry> entries);
    void setLetterList(const QStringList &letters);
    QList<ContactEntry> cachedEntries() const;

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    CurrentUser *m_user;
    ContactListModel *m_list;
    ContactFilterModel *m_filtered;
    FriendApplyListModel *m_applies;
    QList<ContactEntry> m_contactsList;
    QStringList m_letterList;
    // Counts ended sessions: a reply that comes back in a later one is not used.
    quint64 m_session = 0;
};

} // namespace quorix::contacts

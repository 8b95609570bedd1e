// GroupListPageModel: the group list dialog of the contacts pane. It reads the user's cached
// conversations when the dialog opens (updateGroupList) and shows the groups among those whose
// lower-cased name contains the trimmed, lower-cased search text; one-to-one chats pass the
// search but are not listed. `noConversation` is true when no conversation at all passes (the
// dialog then says "暂无好友"). goGroupChat asks for the group to open in the main window with
// the title "<name>(<members>)" (groupChatRequested; the composition root opens it).
// QML singleton.
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace quorix::contacts {

class GroupListPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The groups shown, each {groupId, groupName, groupAvatar, memberCounts, label}; label is
    // the name followed by "【群组】".
    Q_PROPERTY(QVariantList groupList READ groupList NOTIFY groupListChanged)
    Q_PROPERTY(bool noConversation READ noConversation NOTIFY groupListChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE updateSearchText NOTIFY searchTextChanged)

public:
    explicit GroupListPageModel(store::LocalStoreManager *store, QObject *parent = nullptr);
    static GroupListPageModel *create(QQmlEngine *, QJSEngine *);

    QVariantList groupList() const { return m_shown; }
    bool noConversation() const { return m_noConversation; }
    QString searchText() const { return m_searchText; }

    Q_INVOKABLE void updateGroupList();
    Q_INVOKABLE void updateSearchText(const QString &text);
    Q_INVOKABLE void goGroupChat(const QString &groupId);
    // The session ended: nothing of its user stays listed.
    void reset();

    // "<name>(<count>)", as the chat title of a group reads.
    static QString chatTitle(const QString &name, qint64 memberCounts);

signals:
    void groupListChanged();
    void searchTextChanged();
    // The group should open in the main window under this title.
    void groupChatRequested(const QString &groupId, const QString &title);

private:
    void filter();

    store::LocalStoreManager *m_store;
    QList<store::Shared<store::MsgListModel>> m_all;
    QVariantList m_shown;
    bool m_noConversation = true;
    QString m_searchText;
};

} // namespace quorix::contacts

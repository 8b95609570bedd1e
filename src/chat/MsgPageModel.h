// MsgPageModel: the conversation list of the messages pane — rows from the cache, ordered
// pinned first, muted last, newest first, kept current from the cache's announcements (one
// changed row is moved to its place, never a reset); filtered by the search text; the total
// of unread messages for the menu badge (muted rows never count); the catch-up of unread
// messages after sign-in; and opening a conversation in the chat pane — the one operation
// every flow that opens a chat goes through (openConversation), and its counterpart when the
// open conversation goes away (closeConversation).
//
// QML singleton: `conversations` (all rows) and `filtered` (rows matching the search text)
// as list models, `loading`, `unreadTotal`, `searchText`, and goChat / updateMsgList.
#pragma once

#include "chat/BurstGate.h"
#include "chat/ConversationFilterModel.h"
#include "chat/ConversationListModel.h"
#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix::wire {
struct ChatGroupInfoJson;
} // namespace quorix::wire

namespace quorix {
class ApiService;
class ChatFocus;
class CurrentUser;
class ToastService;
} // namespace quorix

namespace quorix::chat {

class ChatPageModel;

class MsgPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)
    // When the list was last known to be complete (a catch-up finished, or a push arrived over
    // an open connection); 0: not yet in this run.
    Q_PROPERTY(qint64 lastSyncMs READ lastSyncMs NOTIFY lastSyncChanged)
    // The real-time connection is open (set by the application from the connection).
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE updateSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(quorix::chat::ConversationListModel *conversations READ conversations CONSTANT)
    Q_PROPERTY(quorix::chat::ConversationFilterModel *filtered READ filtered CONSTANT)

public:
    static constexpr int GroupPageSize = 500;
    // The catch-up of messages missed while away starts with a page of the unread count (this
    // many when nothing is unread) and doubles the page while it finds only new messages, up to
    // what the server gives in one page; it goes back until a page reaches what the cache holds
    // (or what the user cleared), or the server has no more.
    static constexpr int MissedPageSize = 20;
    static constexpr int HistoryPageCap = 500;

    MsgPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                 ChatFocus *focus, ChatPageModel *chat, QObject *parent = nullptr);
    static MsgPageModel *create(QQmlEngine *, QJSEngine *);

    bool loading() const { return m_loading; }
    qint64 lastSyncMs() const { return m_lastSyncMs; }
    void markSynced();
    bool online() const { return m_online; }
    void setOnline(bool online)
    {
        if (online == m_online)
            return;
        m_online = online;
        emit onlineChanged();
    }
    int unreadTotal() const { return m_unreadTotal; }
    QString searchText() const { return m_filtered->searchText(); }
    ConversationListModel *conversations() const { return m_list; }
    ConversationFilterModel *filtered() const { return m_filtered; }

    // Order of rows: pinned first, then unmuted before muted, then newer before older.
    static bool displaysBefore(const store::MsgListModel &a, const store::MsgListModel &b);
    // Sum of unread counts over the rows that are not muted.
    static int unreadSum(const QList<store::Shared<store::MsgListModel>> &rows);

    // Reads every row from the cache again.
    Q_INVOKABLE void updateMsgList();
    Q_INVOKABLE void updateUnReadNum();
    // Shows the row changes the cache announced since the last time (done by itself once the
    // current burst has been handled).
    void flushPending();
    Q_INVOKABLE void updateSearchText(const QString &text);
    // The catch-up: the server's conversation list, then for each conversation with unread
    // messages those messages, and for each whose last message is newer than the cache's
    // (read elsewhere while this client was away) the pages back to what the cache holds.
    QCoro::Task<void> getMyChatGroupList();
    QCoro::Task<void> getMessageListByChatGroupId(QString groupId, store::Shared<store::MsgListModel> templ,
                                                  qint64 count);
    // The title a conversation shows: its name, and for a group the number of its members.
    static QString conversationTitle(const store::MsgListModel &row);
    // Opens a row of the list.
    QCoro::Task<void> goChat(store::Shared<store::MsgListModel> conversation);
    // QML: opens the row with this group id.
    Q_INVOKABLE void goChat(const QString &groupId);
    // The one way a conversation opens, whoever asks — a row, a search hit, a notification, a
    // friend's "发送消息", a new group, an accepted friend request. Before its first wait the
    // chat pane holds groupId (its row, draft and first page of messages, the first unread
    // marked), the window its title (the row's own; title for one not cached yet) and, when reveal, the
    // messages menu; a conversation that is seen is read. The group's information follows.
    // reveal false leaves the menu where it is: the chat is what the messages menu shows next.
    QCoro::Task<void> openConversation(QString groupId, QString title = QString(), bool reveal = true);
    // Marks a conversation read without opening it (a row's menu, a notification's action):
    // its count goes to 0 at once, and the server is told the way opening a chat tells it.
    Q_INVOKABLE void markRead(const QString &groupId);
    QCoro::Task<bool> markReadOnServer(QString groupId);
    // The open conversation went away (left, dismissed, deleted, removed from the cache): no
    // chat is open any more. Another conversation's removal changes nothing.
    void closeConversation(const QString &groupId);
    // A message found by a search: its conversation opens (unless it is open) and the chat
    // shows the message.
    QCoro::Task<void> openMessage(QString groupId, QString msgKey);
    // The session ended: no row, count, search text or sync time of that user stays.
    void resetSession();

signals:
    void loadingChanged();
    void unreadTotalChanged();
    void lastSyncChanged();
    void onlineChanged();
    void searchTextChanged();
    // A conversation was opened: the chat pane (notices false) or the notices, with its title;
    // reveal: the messages menu is to be shown.
    void conversationShown(bool notices, const QString &title, bool reveal);
    // The open conversation was closed: the chat pane shows nothing.
    void conversationClosed();

private:
    void setLoading(bool loading);
    bool hasNewsFor(const wire::ChatGroupInfoJson &server, qint64 owner) const;
    // The server's last message of the conversation lies before the user's clear mark.
    bool lastIsCleared(const wire::ChatGroupInfoJson &server) const;
    // One conversation's reading back: how far it came and what is left.
    struct CatchUp
    {
        QString groupId;
        store::Shared<store::MsgListModel> templ;
        qint64 unread = 0; // the server's count: the newest this many may count unread
        bool known = false; // the cache held the conversation before
        qint64 firstSize = MissedPageSize;
        qint64 read = 0; // messages read back so far, newest first
        bool done = false;
    };
    struct PageResult
    {
        bool ok = false;
        int length = 0; // messages in the page
        int fresh = 0; // of them, neither cached nor cleared
    };
    // Reads the next page of the conversation back and says whether more is to be read.
    QCoro::Task<void> readBack(std::shared_ptr<CatchUp> catchUp, quint64 run);
    // Merges one history page (newest first on the wire). read: every message of it was read
    // elsewhere already; unreadBudget >= 0: only the newest this many of it may count unread.
    QCoro::Task<PageResult> mergeHistoryPage(QString groupId, store::Shared<store::MsgListModel> templ, qint64 page,
                                             qint64 count, bool read = false, qint64 unreadBudget = -1);
    // Shows row as the row of groupId (null: the group has no row any more).
    void showRow(const QString &groupId, const store::Shared<store::MsgListModel> &row);
    void showRows(QList<store::Shared<store::MsgListModel>> rows);
    store::Shared<store::MsgListModel> templateOf(const wire::ChatGroupInfoJson &info, qint64 owner) const;

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    CurrentUser *m_user;
    ChatFocus *m_focus;
    ChatPageModel *m_chat;
    ConversationListModel *m_list;
    ConversationFilterModel *m_filtered;
    bool m_loading = false;
    int m_unreadTotal = 0;
    qint64 m_lastSyncMs = 0;
    QHash<QString, store::Shared<store::MsgListModel>> m_pending;
    BurstGate *m_listGate = nullptr;
    bool m_online = false;
    // The catch-up that runs; a newer one ends an older one at its next page.
    quint64 m_catchUpRun = 0;
};

} // namespace quorix::chat

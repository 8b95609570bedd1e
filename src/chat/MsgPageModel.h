// MsgPageModel: the conversation list of the messages pane — rows from the cache, ordered
// pinned first, muted last, newest first; filtered by the search text; the total of unread
// messages for the menu badge (muted rows never count); the catch-up of unread messages
// after sign-in; and opening a conversation in the chat pane.
//
// QML: `conversations` (all rows) and `filtered` (rows matching the search text) as list
// models, `loading`, `unreadTotal`, `searchText`, and goChat / updateMsgList.
#pragma once

#include "chat/ConversationFilterModel.h"
#include "chat/ConversationListModel.h"
#include "realtime/SessionUser.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <functional>

namespace quorix {
class ApiService;
class ToastService;
namespace store {
class LocalStoreManager;
}
} // namespace quorix

namespace quorix::chat {

class ChatPageModel;
struct ChatGroupInfoJson;

// The main window's state that opening a conversation changes; the main layout model wires
// itself in here. An empty entry is not called.
struct MsgPageHooks
{
    std::function<void(QString)> setMenuKey;
    std::function<void(QString)> setChatTitle;
    // HomePageModel.updateMessageBadge.
    std::function<void(int)> updateMessageBadge;
};

class MsgPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MsgPageModel is found through the registry")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE updateSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(quorix::chat::ConversationListModel *conversations READ conversations CONSTANT)
    Q_PROPERTY(quorix::chat::ConversationFilterModel *filtered READ filtered CONSTANT)

public:
    static constexpr int GroupPageSize = 500;

    MsgPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, SessionUserSource user,
                 QObject *parent = nullptr);

    MsgPageHooks &hooks() { return m_hooks; }
    // Not owned; the open chat that goChat() fills.
    void setChatPage(ChatPageModel *chat) { m_chat = chat; }

    bool loading() const { return m_loading; }
    int unreadTotal() const { return m_unreadTotal; }
    QString searchText() const { return m_filtered->searchText(); }
    ConversationListModel *conversations() const { return m_list; }
    ConversationFilterModel *filtered() const { return m_filtered; }

    // Order of rows: pinned first, then unmuted before muted, then newer before older.
    static bool displaysBefore(const store::MsgListModel &a, const store::MsgListModel &b);
    // Sum of unread counts over the rows that are not muted.
    static int unreadSum(const QList<std::shared_ptr<store::MsgListModel>> &rows);

    Q_INVOKABLE void updateMsgList();
    Q_INVOKABLE void updateUnReadNum();
    Q_INVOKABLE void updateSearchText(const QString &text);
    QCoro::Task<void> getMyChatGroupList();
    QCoro::Task<void> getMessageListByChatGroupId(QString groupId, std::shared_ptr<store::MsgListModel> templ,
                                                  qint64 count);
    QCoro::Task<void> goChat(std::shared_ptr<store::MsgListModel> conversation);
    // QML: opens the row with this group id.
    Q_INVOKABLE void goChat(const QString &groupId);

signals:
    void loadingChanged();
    void unreadTotalChanged();
    void searchTextChanged();

private:
    void setLoading(bool loading);
    std::shared_ptr<store::MsgListModel> templateOf(const ChatGroupInfoJson &info, qint64 owner) const;

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    SessionUserSource m_user;
    MsgPageHooks m_hooks;
    ChatPageModel *m_chat = nullptr;
    ConversationListModel *m_list;
    ConversationFilterModel *m_filtered;
    bool m_loading = false;
    int m_unreadTotal = 0;
};

} // namespace quorix::chat

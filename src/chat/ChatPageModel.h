// ChatPageModel: the chat open in the chat pane — its group id and conversation row, what
// the user may do there, and the parts that serve it: the messages shown (read from the
// cache 20 at a time, newest first, and kept current from the cache's announcements), the
// chat's pictures for the viewer, the group's members, and sending. Opening a chat loads the
// group's information; the one-to-one chat with a friend is created here.
//
// QML singleton: the properties below, `messages`, `images` and `members` as models, and the
// Q_INVOKABLE operations; `sendAllowed` colours the send button.
#pragma once

#include "chat/ChatImageList.h"
#include "chat/ChatMemberListModel.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatSender.h"
#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace quorix {
class ApiService;
class CurrentUser;
class FilePickerHelper;
class LoadingOverlayState;
class ToastService;
class WebSocketManager;
} // namespace quorix

namespace quorix::chat {

class ClosedGroups;
class DraftStore;

class ChatPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString chatGroupId READ chatGroupId NOTIFY chatGroupIdChanged)
    // The notices are open instead of a chat.
    Q_PROPERTY(bool showsNotices READ showsNotices NOTIFY chatGroupIdChanged)
    Q_PROPERTY(QString groupName READ groupName NOTIFY currentChatChanged)
    Q_PROPERTY(QString groupAvatar READ groupAvatar NOTIFY currentChatChanged)
    Q_PROPERTY(int memberCounts READ memberCounts NOTIFY currentChatChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY currentChatChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY currentChatChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY currentChatChanged)
    // The signed-in user created the group.
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY currentChatChanged)
    Q_PROPERTY(bool sendDisabled READ sendDisabled NOTIFY sendDisabledChanged)
    Q_PROPERTY(bool sendAllowed READ sendAllowed NOTIFY sendAllowedChanged)
    // Only the group's owner may send in the open group, and the user is not the owner.
    Q_PROPERTY(bool restrictedToOwner READ restrictedToOwner NOTIFY sendAllowedChanged)
    // The open group can no longer be written to: "removed" (the user was removed from it) or
    // "dismissed"; "" otherwise. The chat stays readable.
    Q_PROPERTY(QString closedReason READ closedReason NOTIFY closedChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(quorix::chat::ChatMessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(quorix::chat::ChatImageList *images READ images CONSTANT)
    Q_PROPERTY(quorix::chat::ChatMemberListModel *members READ memberList CONSTANT)

public:
    static constexpr int ImageGapMs = ChatSender::ImageGapMs;
    // How the server refuses a group's information to someone no longer in it, and for a group
    // that no longer exists.
    static constexpr int GroupRefused = 403;
    static constexpr int GroupGone = 404;
    using GroupOverride = ChatSender::GroupOverride;

    ChatPageModel(ApiService *api, WebSocketManager *socket, store::LocalStoreManager *store, ToastService *toast,
                  LoadingOverlayState *overlay, FilePickerHelper *filePicker, CurrentUser *user, DraftStore *drafts,
                  ClosedGroups *closed, QObject *parent = nullptr);
    static ChatPageModel *create(QQmlEngine *, QJSEngine *);

    QString chatGroupId() const { return m_chatGroupId; }
    bool showsNotices() const;
    // The open chat's conversation row as this model holds it (a copy: pushed changes of the
    // group's status live here until the group is read again).
    store::Shared<store::MsgListModel> currentChat() const { return m_currentChat; }
    QString groupName() const { return m_currentChat ? m_currentChat->groupName : QString(); }
    QString groupAvatar() const { return m_currentChat ? m_currentChat->groupAvatar : QString(); }
    int memberCounts() const { return m_currentChat ? int(m_currentChat->memberCounts) : 0; }
    bool isGroup() const;
    bool isPinned() const { return m_currentChat && m_currentChat->isPinned; }
    bool isMuted() const { return m_currentChat && m_currentChat->isMuted; }
    bool isOwner() const;
    bool sendDisabled() const { return m_sendDisabled; }
    // The group is not closed, and sending is not disabled or the signed-in user created the
    // group (who may always send).
    bool sendAllowed() const;
    bool restrictedToOwner() const { return restrictedToOwner(m_chatGroupId); }
    // groupId lets only its owner send, and the user is not the owner (nor out of the group).
    bool restrictedToOwner(const QString &groupId) const;
    QString closedReason() const;
    bool isClosed() const { return !closedReason().isEmpty(); }
    // The user can no longer write to this group (removed, or the group dismissed).
    bool isClosed(const QString &groupId) const;
    // The conversation row of groupId: this model's copy while it is the open chat, else the
    // cache's; null when neither has one.
    store::Shared<store::MsgListModel> conversation(const QString &groupId) const;
    // Why the user's own messages may not go into groupId now: the text that says so when the
    // group lets only its owner send and the user is not the owner; "" otherwise.
    QString restrictionOf(const QString &groupId) const;
    // A text sent into groupId went out: the input (or, when another chat is open by now, that
    // chat's draft) is emptied unless something else was typed meanwhile.
    void textSent(const QString &groupId, const QString &text);
    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    ChatMessageListModel *messages() const { return m_messages; }
    ChatImageList *images() const { return m_images; }
    ChatMemberListModel *memberList() const { return m_members; }
    ChatSender *sender() const { return m_sender; }
    store::LocalStoreManager *store() const { return m_store; }
    std::optional<qint64> friendUserId() const { return m_friendUserId; }
    int currentPage() const { return m_currentPage; }
    bool isLoadingMore() const { return m_isLoadingMore; }

    QCoro::Task<void> updateChatGroupId(QString groupId);
    // The chat pane's part of opening a conversation: before its first wait, groupId is the
    // open chat with its cached row, its draft and its first page of messages (the newest
    // firstUnread of them marked as new), and another chat's members and partner are gone;
    // then the group's information (and a group's members) are read.
    QCoro::Task<void> openChat(QString groupId, int firstUnread = 0);
    QCoro::Task<void> updateChatGroupInfo();
    // Shows the notices instead of a chat.
    Q_INVOKABLE void changeChatGroupId();
    // No chat is open any more (the session ended): nothing of it stays in memory.
    void closeChat();
    QCoro::Task<void> getChatGroupInfo();
    QCoro::Task<void> getChatGroupMembers();
    Q_INVOKABLE void getChatMsgList();
    // The next older page from the cache, appended after the shown messages.
    Q_INVOKABLE void loadMore();
    // The next newer page, when the window of rows lies back in the history.
    Q_INVOKABLE void loadNewer();
    // The window moves to the chat's newest page, oldest message, or the "以下为新消息" line's
    // message (read from the cache when not held); each returns that message's row to position
    // the view at (the newest is row 0), -1 when there is none (the line: not any more).
    Q_INVOKABLE int showNewest();
    Q_INVOKABLE int showOldest();
    Q_INVOKABLE int showFirstUnread();
    void setTimeFlag();

    QCoro::Task<bool> sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group = {});
    Q_INVOKABLE void sendTextMsg();
    QCoro::Task<bool> sendText();
    Q_INVOKABLE void selectSingleImage();
    // Pictures dropped on the chat or pasted into its input (local file paths, in order),
    // and sending them once the user confirmed.
    Q_INVOKABLE QStringList picturesAmong(const QList<QUrl> &urls);
    Q_INVOKABLE QStringList picturesOnClipboard();
    Q_INVOKABLE void sendPictureFiles(const QStringList &paths);
    QCoro::Task<void> sendImagePaths(QStringList paths);
    // The viewer opens on the picture of this message.
    Q_INVOKABLE void enlargeImg(const QString &msgKey);
    Q_INVOKABLE void updateChatGroupStatus(bool disabled);
    // Creates (or finds) the one-to-one chat with a friend on the server and records on the
    // contact the id the server named; yields that id, "" when it failed (the user is told).
    // Opens nothing: the caller opens the chat it asked for.
    QCoro::Task<QString> createSingleChat(QString friendName, qint64 friendId, qint64 userId);
    Q_INVOKABLE void goFriendInfo(qint64 userId);
    Q_INVOKABLE void sendFriendApply();
    // Brings the open chat's message with this key into the shown list, reading the window of
    // rows around it from the cache, and asks the view to show it (messageFocusRequested).
    // False when the open chat holds no such message.
    Q_INVOKABLE bool showMessage(const QString &msgKey);

    // Pushed: sending in a group was restricted (or opened again); only the open chat keeps it.
    void applyGroupStatus(const QString &groupId, bool disabled);
    // Pushed: a group's members changed; the open chat reads its information and members again.
    void reloadGroup(const QString &groupId);

signals:
    void chatGroupIdChanged();
    void currentChatChanged();
    void sendDisabledChanged();
    void sendAllowedChanged();
    void closedChanged();
    void inputTextChanged();
    // The contacts' screens open these.
    void friendProfileRequested(const QString &mobile);
    void friendApplyRequested(qint64 userId);
    // The view scrolls to this row of `messages` and marks it for a moment.
    void messageFocusRequested(int row, const QString &msgKey);

private:
    void setChatGroupId(const QString &groupId);
    void setCurrentChat(store::Shared<store::MsgListModel> chat);
    void setSendDisabled(bool disabled);
    void addChatMsgList(const QList<std::shared_ptr<store::ChatMsgModel>> &list);
    // Of the open chat's cached messages, how many are newer than this one (and it, if asked).
    int newerThan(const QString &msgKey, bool andItself) const;
    // Reads the window whose newest-but-one page starts after `skip` newer messages.
    void showWindowAt(int skip);
    int rowOf(const QString &msgKey) const;
    void onMessageAdded(const store::Shared<store::ChatMsgModel> &msg);
    void onMessageUpdated(const store::Shared<store::ChatMsgModel> &msg);
    void onMessagesRemoved(const QString &groupId);
    void onConversationChanged(const store::Shared<store::MsgListModel> &row);

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    CurrentUser *m_user;
    DraftStore *m_drafts;
    ClosedGroups *m_closed;

    QString m_chatGroupId;
    store::Shared<store::MsgListModel> m_currentChat;
    ChatMessageListModel *m_messages;
    ChatImageList *m_images;
    ChatMemberListModel *m_members;
    ChatSender *m_sender;
    QString m_inputText;
    bool m_sendDisabled = false;
    std::optional<qint64> m_friendUserId;
    bool m_isLoadingMore = false;
    int m_currentPage = 0;
    // Where the "以下为新消息" line belongs: so many messages back from this one.
    int m_unreadAtOpen = 0;
    QString m_newestKeyAtOpen;
};

} // namespace quorix::chat

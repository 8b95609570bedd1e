// ChatPageModel: the chat open in the chat pane — its group id and conversation record, the
// messages shown (read from the cache 20 at a time, newest first), the chat's images for the
// viewer, the group's members and whether sending is allowed. It loads the group's
// information when a chat is opened, sends messages over the WebSocket (the server's echo,
// not the send, puts them into the cache and the list), sends picked images half a second
// apart, marks time separators and creates the one-to-one chat with a friend.
//
// QML: properties below, `messages` as a list model, and the Q_INVOKABLE operations;
// `sendAllowed` colours the send button, `updateImgIndex` steps the image viewer.
#pragma once

#include "chat/ChatMessageListModel.h"
#include "chat/MessageIdGenerator.h"
#include "chat/wire/MemberItemJson.h"
#include "realtime/SessionUser.h"
#include "store/records/MsgImgModel.h"
#include "store/records/MsgListModel.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <functional>
#include <optional>

namespace quorix {
class ApiService;
class FilePickerHelper;
class LoadingOverlayState;
class ToastService;
class WebSocketManager;
namespace store {
class LocalStoreManager;
}
} // namespace quorix

namespace quorix::chat {

// The dialogs the chat opens belong to the contacts screens; they are wired in when those
// exist. An empty entry opens nothing.
struct ChatPageHooks
{
    // The friend profile of the contact with this mobile number.
    std::function<void(QString mobile)> openFriendProfile;
    // The friend-request form for the user with this id.
    std::function<void(qint64 userId)> openFriendApply;
};

class ChatPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ChatPageModel is found through the registry")
    Q_PROPERTY(QString chatGroupId READ chatGroupId NOTIFY chatGroupIdChanged)
    Q_PROPERTY(QVariantMap currentChat READ currentChatMap NOTIFY currentChatChanged)
    Q_PROPERTY(bool sendDisabled READ sendDisabled NOTIFY sendDisabledChanged)
    Q_PROPERTY(bool sendAllowed READ sendAllowed NOTIFY sendAllowedChanged)
    Q_PROPERTY(int imgIndex READ imgIndex NOTIFY imgIndexChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QStringList msgImgList READ msgImgPaths NOTIFY msgImgListChanged)
    Q_PROPERTY(QVariantList memberList READ memberListVariant NOTIFY memberListChanged)
    Q_PROPERTY(quorix::chat::ChatMessageListModel *messages READ messages CONSTANT)

public:
    static constexpr int ImageGapMs = 500;
    static inline const QString NoticeGroupId = QStringLiteral("SystemNotice");

    ChatPageModel(ApiService *api, WebSocketManager *socket, store::LocalStoreManager *store, ToastService *toast,
                  LoadingOverlayState *overlay, FilePickerHelper *filePicker, SessionUserSource user,
                  QObject *parent = nullptr);

    ChatPageHooks &hooks() { return m_hooks; }

    QString chatGroupId() const { return m_chatGroupId; }
    std::shared_ptr<store::MsgListModel> currentChat() const { return m_currentChat; }
    QVariantMap currentChatMap() const;
    bool sendDisabled() const { return m_sendDisabled; }
    // Sending is not disabled, or the signed-in user created the group (who may always send).
    bool sendAllowed() const;
    int imgIndex() const { return m_imgIndex; }
    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    const QList<std::shared_ptr<store::MsgImgModel>> &msgImgList() const { return m_msgImgList; }
    QStringList msgImgPaths() const;
    const QList<MemberItemJson> &memberList() const { return m_memberList; }
    QVariantList memberListVariant() const;
    ChatMessageListModel *messages() const { return m_messages; }
    std::optional<qint64> friendUserId() const { return m_friendUserId; }
    int currentPage() const { return m_currentPage; }
    bool isLoadingMore() const { return m_isLoadingMore; }

    QCoro::Task<void> updateChatGroupId(QString groupId);
    QCoro::Task<void> updateChatGroupInfo();
    Q_INVOKABLE void changeChatGroupId();
    QCoro::Task<void> getChatGroupInfo();
    QCoro::Task<void> getChatGroupMembers();
    Q_INVOKABLE void getChatMsgList();
    // The next older page from the cache, appended after the shown messages.
    Q_INVOKABLE void loadMore();
    void addChatMsgList(const QList<std::shared_ptr<store::ChatMsgModel>> &list);
    void addMessage(const std::shared_ptr<store::ChatMsgModel> &msg);
    void addNewImg(const QList<std::shared_ptr<store::ChatMsgModel>> &list);
    Q_INVOKABLE void updateMsgImgList();
    void setTimeFlag();

    struct GroupOverride
    {
        std::optional<QString> groupId, groupName, groupAvatar;
        std::optional<qint64> groupType, memberCounts;
    };
    // Sends one message; returns whether it went out (false also for the silent refusals).
    QCoro::Task<bool> sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group = {});
    Q_INVOKABLE void sendTextMsg();
    QCoro::Task<bool> sendText();
    Q_INVOKABLE void selectSingleImage();
    QCoro::Task<void> sendImages();
    // Sends uploaded image addresses in order, 500 ms apart, behind the loading overlay.
    QCoro::Task<void> sendImagePaths(QStringList paths);
    Q_INVOKABLE void enlargeImg(const QString &msgKey);
    // The viewer's arrows: moves to index when it names an image of msgImgList, else nothing.
    Q_INVOKABLE void updateImgIndex(int index);
    Q_INVOKABLE void updateChatGroupStatus(bool disabled);
    QCoro::Task<void> createSingleChat(QString friendName, qint64 friendId, qint64 userId);
    Q_INVOKABLE void goFriendInfo(qint64 userId);
    Q_INVOKABLE void sendFriendApply();
    Q_INVOKABLE void initCurrentPage() { m_currentPage = 0; }

    // Id generation and time of sends are kept here so the id is unique per process.
    MessageIdGenerator &idGenerator() { return m_ids; }

signals:
    void chatGroupIdChanged();
    void currentChatChanged();
    void sendDisabledChanged();
    void sendAllowedChanged();
    void imgIndexChanged();
    void inputTextChanged();
    void msgImgListChanged();
    void memberListChanged();

private:
    void setChatGroupId(const QString &groupId);
    void setCurrentChat(std::shared_ptr<store::MsgListModel> chat);
    void setSendDisabled(bool disabled);
    std::optional<SessionUser> user() const { return m_user ? m_user() : std::nullopt; }

    ApiService *m_api;
    WebSocketManager *m_socket;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    FilePickerHelper *m_filePicker;
    SessionUserSource m_user;
    ChatPageHooks m_hooks;
    MessageIdGenerator m_ids;

    QString m_chatGroupId;
    std::shared_ptr<store::MsgListModel> m_currentChat;
    ChatMessageListModel *m_messages;
    QList<std::shared_ptr<store::MsgImgModel>> m_msgImgList;
    QList<MemberItemJson> m_memberList;
    QString m_inputText;
    bool m_sendDisabled = false;
    int m_imgIndex = 0;
    std::optional<qint64> m_friendUserId;
    bool m_isLoadingMore = false;
    int m_currentPage = 0;
};

} // namespace quorix::chat

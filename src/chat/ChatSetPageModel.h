// ChatSetPageModel: what the chat settings pane does to the open conversation — the user's own
// settings of it (muted, pinned; kept in the cache at once and sent to the server), the owner's
// settings of a group (sending restricted to the owner, the group's name and avatar — the
// picture checked before it is uploaded, the upload's progress shown), clearing the local
// history, leaving a group and dismissing it. Every group-wide change is announced to the group
// by a system line sent into the chat. A group left or dismissed is removed from the cache two
// seconds after the server confirmed it (so the line goes out first); then conversationLeft.
//
// QML singleton: `groupNameController` (the text of the group-name input; beginRename starts it
// from the open group's name),
// `groupAvatarUrl` (the avatar just uploaded), `avatarUpload` and the Q_INVOKABLE operations. The coroutines behind
// them take what the invokables read from the open chat as arguments.
#pragma once

#include "net/AvatarUpload.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class ApiService;
class CurrentUser;
class FilePickerHelper;
class LoadingOverlayState;
class ToastService;
namespace store {
class LocalStoreManager;
}
} // namespace quorix

namespace quorix::chat {

class ChatPageModel;

class ChatSetPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString groupNameController READ groupNameController WRITE setGroupNameController NOTIFY
                   groupNameControllerChanged)
    Q_PROPERTY(QString groupAvatarUrl READ groupAvatarUrl NOTIFY groupAvatarUrlChanged)
    Q_PROPERTY(quorix::AvatarUpload *avatarUpload READ avatarUpload CONSTANT)

public:
    static inline const QString MyGroupSetPath = QStringLiteral("/corvale/imGroupUser/updateMyGroupSet");
    static inline const QString SendStatePath = QStringLiteral("/corvale/imChatGroup/setChatGroupInfo");
    static inline const QString GroupInfoPath = QStringLiteral("/corvale/imChatGroup/updateGroupInfo");
    static inline const QString QuitPath = QStringLiteral("/corvale/imGroupUser/quitChatGroup");
    static inline const QString DismissPath = QStringLiteral("/corvale/imGroupUser/delChatGroup");
    // The chat line goes out before the conversation is removed locally.
    static constexpr int LeaveDelayMs = 2000;
    // chatGroupStatus as the server takes it.
    static constexpr int SendRestricted = 2;
    static constexpr int SendAllowed = 0;

    ChatSetPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                     LoadingOverlayState *overlay, FilePickerHelper *files, CurrentUser *user, ChatPageModel *chat,
                     QObject *parent = nullptr);
    static ChatSetPageModel *create(QQmlEngine *, QJSEngine *);

    QString groupNameController() const { return m_groupName; }
    void setGroupNameController(const QString &text);
    QString groupAvatarUrl() const { return m_groupAvatarUrl; }
    AvatarUpload *avatarUpload() const { return m_upload; }

    // The user's own settings of the open conversation: the new state is the opposite of the
    // one shown; the cache takes it at once and keeps it when the server refuses.
    Q_INVOKABLE void changeMutedState();
    Q_INVOKABLE void changePinnedState();
    QCoro::Task<bool> setMuted(bool muted);
    QCoro::Task<bool> setPinned(bool pinned);
    QCoro::Task<bool> updateMyGroupSet(QJsonObject param, bool refresh);

    // The owner's settings of the open group. An owner action of someone else toasts
    // "只有群主有权限修改" and does nothing.
    Q_INVOKABLE bool mayModifyGroup();
    Q_INVOKABLE void changeSendMsgState();
    QCoro::Task<bool> setSendRestricted(bool restricted);
    Q_INVOKABLE void updateGroupName();
    // The rename dialog opens: the input starts from the open group's name.
    Q_INVOKABLE void beginRename();
    QCoro::Task<bool> renameGroup(QString name);
    QCoro::Task<bool> updateGroupInfo(QJsonObject param, QJsonObject notice);
    // The owner picks a new avatar: checked, uploaded, then set with updateGroupAvatar.
    Q_INVOKABLE void selectSingleImage();
    QCoro::Task<bool> changeGroupAvatar();
    // The failed upload's picture again, then set as changeGroupAvatar() does.
    Q_INVOKABLE void retryGroupAvatar();
    // Sets `groupAvatarUrl` as the open group's avatar, with the avatar notice.
    QCoro::Task<bool> updateGroupAvatar();

    // The open conversation's messages and pictures leave the cache and stay away (a clear mark);
    // the conversation stays, without a preview.
    Q_INVOKABLE void clearMsg();

    Q_INVOKABLE void quitChatGroup();
    Q_INVOKABLE void delChatGroup();
    QCoro::Task<bool> leaveGroup();
    // A group the user can no longer write to (removed, dismissed) leaves the cache at once.
    Q_INVOKABLE void deleteClosedGroup();
    QCoro::Task<bool> dismissGroup();

    // A member's tile: that contact's profile (nothing for the user or a stranger).
    Q_INVOKABLE void checkFriend(qint64 userId);
    // The other person of the open one-to-one chat.
    Q_INVOKABLE void checkPartner();

    // The session ended: the input is emptied and a pending removal is dropped.
    void reset();

signals:
    void groupNameControllerChanged();
    void groupAvatarUrlChanged();
    // The group was left or dismissed and its conversation removed from the cache.
    void conversationLeft(const QString &groupId);

private:
    QCoro::Task<bool> uploadGroupAvatar(bool again);
    bool openChatIsGroup() const;
    bool isOwner() const;
    QCoro::Task<bool> postGroupExit(QString path, QString groupId, QString operation);
    // A line of the program's own into groupId (whatever the group's restriction).
    QCoro::Task<bool> sendLine(QString groupId, QJsonObject content);
    QCoro::Task<void> removeLater(QString groupId);

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    CurrentUser *m_user;
    ChatPageModel *m_chat;
    AvatarUpload *m_upload;
    QString m_groupName;
    QString m_groupAvatarUrl;
    // Bumped when the session ends: a removal scheduled before belongs to the old session.
    int m_session = 0;
};

} // namespace quorix::chat

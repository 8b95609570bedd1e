// ImproveGroupInfoPageModel: the name-and-avatar dialog that ends the creation of a group. The
// avatar is picked, checked and uploaded (AvatarUpload, progress shown); "创建" posts the name,
// the avatar and the chosen friends followed by the user (useLaunchChatGroup), then announces
// the group to its members with a "LaunchGroup" frame of the WebSocket (sendGroupSysMsg) and,
// one second later, asks for the new group to open (groupCreated; the composition root opens
// it and the dialog closes). An empty name sends nothing; a name of only blanks, or no friend
// chosen, sends nothing and `problem` says why. A second press while a group is being created
// does nothing. A refusal shows the server's message and leaves the dialog as it was. A group
// made whose announcement could not be sent is remembered: "创建" again with the same name,
// avatar and friends sends the announcement, it makes no second group. The name and the avatar
// are kept after a creation. QML singleton.
#pragma once

#include "net/AvatarUpload.h"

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

namespace quorix::contacts {

class CreateGroupPageModel;

class ImproveGroupInfoPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString groupNameController READ groupNameController WRITE setGroupNameController NOTIFY
                   groupNameControllerChanged)
    Q_PROPERTY(QString groupAvatar READ groupAvatar NOTIFY groupAvatarChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)
    // Why the group cannot be created; "" when nothing stands in the way.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(quorix::AvatarUpload *avatarUpload READ avatarUpload CONSTANT)

public:
    static inline const QString LaunchPath = QStringLiteral("/corvale/imChatGroup/launchChatGroup");
    static constexpr int MaxCount = 500;
    // The new group opens this long after it was announced.
    static constexpr int OpenDelayMs = 1000;

    ImproveGroupInfoPageModel(ApiService *api, WebSocketManager *socket, ToastService *toast,
                              LoadingOverlayState *overlay, FilePickerHelper *files, CurrentUser *user,
                              CreateGroupPageModel *choice, QObject *parent = nullptr);
    static ImproveGroupInfoPageModel *create(QQmlEngine *, QJSEngine *);

    QString groupNameController() const { return m_groupName; }
    void setGroupNameController(const QString &text);
    QString groupAvatar() const { return m_groupAvatar; }
    bool isCreating() const { return m_creating; }
    QString problem() const { return m_problem; }
    AvatarUpload *avatarUpload() const { return m_upload; }

    Q_INVOKABLE void selectSingleImage() { pickAvatar(); }
    QCoro::Task<void> pickAvatar();
    // The failed upload's picture again.
    Q_INVOKABLE void retryAvatar();
    Q_INVOKABLE void create() { useLaunchChatGroup(); }
    // True when the group was created and announced.
    QCoro::Task<bool> useLaunchChatGroup();
    QCoro::Task<bool> sendGroupSysMsg(QString groupId, QString groupName, qint64 memberCounts, QString groupAvatar);

    // The session ended: name, avatar and a pending opening are dropped.
    void reset();

signals:
    void groupNameControllerChanged();
    void groupAvatarChanged();
    void isCreatingChanged();
    void problemChanged();
    // A group was created and announced: it should open under this title.
    void groupCreated(const QString &groupId, const QString &title);

private:
    QCoro::Task<void> uploadAvatar(bool again);
    void setCreating(bool on);
    void setProblem(const QString &text);
    void setGroupAvatar(const QString &address);

    ApiService *m_api;
    WebSocketManager *m_socket;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    CurrentUser *m_user;
    CreateGroupPageModel *m_choice;
    AvatarUpload *m_upload;
    QString m_groupName;
    QString m_groupAvatar;
    QString m_problem;
    // The group the server made whose announcement has not gone out yet.
    struct Launched
    {
        QString groupId;
        QString name;
        QString avatar;
        QList<qint64> friends;
    };
    std::optional<Launched> m_launched;
    bool m_creating = false;
    // Bumped when the session ends: work started before belongs to the old session.
    int m_session = 0;
};

} // namespace quorix::contacts

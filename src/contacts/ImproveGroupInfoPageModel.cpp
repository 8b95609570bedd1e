/*
 * Drives the creation of a group as one coroutine with two network steps: a post that makes the
 * group, then a socket frame that announces it. The result of the first step is kept in m_launched
 * until the second succeeds, so a repeated press can resume in the middle. Uploading the avatar is
 * a separate coroutine that just fills in the address the post will carry. After a wait the
 * coroutines check that the object still lives, and compare m_session with the value they started
 * with before acting on a result, because reset() may have ended the session meanwhile.
 */
#include "contacts/ImproveGroupInfoPageModel.h"

#include "chat/ClockDelay.h"
#include "contacts/ContactsLog.h"
#include "contacts/CreateGroupPageModel.h"
#include "contacts/GroupListPageModel.h"
#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "net/AvatarUpload.h"
#include "realtime/WebSocketManager.h"
#include "store/records/ChatCodes.h"
#include "wire/ReplyRecords.h"
#include "wire/SendMsgParam.h"

#include <QJsonArray>
#include <QPointer>

namespace quorix::contacts {

namespace {

// (Built outside the coroutines: GCC 12 cannot compile a braced initializer list inside a
// coroutine body.)
QJsonObject launchParam(const QString &name, const QString &avatar, const QList<qint64> &friends, qint64 me)
{
    // Friends 7 and 9 chosen by user 3 give [7, 9, 3]. The creator is not among the chosen ids,
    // which is why the announcement counts friends.size() + 1 members.
    QJsonArray members;
    for (qint64 id : friends)
        members.append(id);
    members.append(me);
    return QJsonObject{{"chatGroupName", name},
                       {"chatGroupAvatar", avatar},
                       {"chatGroupMembers", members},
                       {"createUser", me},
                       {"maxCount", ImproveGroupInfoPageModel::MaxCount}};
}

QJsonObject startedNotice(const QString &userName)
{
    return QJsonObject{{"text", userName + strings().startedGroupChat()}};
}

} // namespace

ImproveGroupInfoPageModel::ImproveGroupInfoPageModel(ApiService *api, WebSocketManager *socket, ToastService *toast,
                                                     LoadingOverlayState *overlay, FilePickerHelper *files,
                                                     CurrentUser *user, CreateGroupPageModel *choice, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_socket(socket)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_user(user)
    , m_choice(choice)
    , m_upload(new AvatarUpload(files, toast, this))
{
}

ImproveGroupInfoPageModel *ImproveGroupInfoPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ImproveGroupInfoPageModel>();
}

void ImproveGroupInfoPageModel::setGroupNameController(const QString &text)
{
    if (text == m_groupName)
        return;
    m_groupName = text;
    // Typing a real name settles just the blank-name problem. A message about missing members
    // stays, since a name does not answer it.
    if (!text.trimmed().isEmpty() && m_problem == strings().groupNameBlankTips())
        setProblem(QString());
    emit groupNameControllerChanged();
}

void ImproveGroupInfoPageModel::setCreating(bool on)
{
    if (on == m_creating)
        return;
    m_creating = on;
    emit isCreatingChanged();
}

void ImproveGroupInfoPageModel::setProblem(const QString &text)
{
    if (text == m_problem)
        return;
    m_problem = text;
    emit problemChanged();
}

void ImproveGroupInfoPageModel::setGroupAvatar(const QString &address)
{
    if (address == m_groupAvatar)
        return;
    m_groupAvatar = address;
    emit groupAvatarChanged();
}

QCoro::Task<void> ImproveGroupInfoPageModel::pickAvatar()
{
    co_await uploadAvatar(false);
}

void ImproveGroupInfoPageModel::retryAvatar()
{
    // Without a failed upload there is no picture to send again, so the call does nothing.
    if (m_upload->failed())
        uploadAvatar(true);
}

QCoro::Task<void> ImproveGroupInfoPageModel::uploadAvatar(bool again)
{
    QPointer<ImproveGroupInfoPageModel> self(this);
    // Both are taken before the first wait: self tells whether the object was destroyed meanwhile,
    // session whether reset() ran. In either case the uploaded address is dropped instead of
    // showing up in the next user's dialog.
    const int session = m_session;
    QString address;
    // value(0) yields an empty string when the retry brings no address, so both branches report
    // "no picture" in the same way.
    if (again)
        address = (co_await m_upload->retry()).value(0);
    else
        address = co_await m_upload->pickAndUpload();
    if (!self || address.isEmpty() || session != m_session)
        co_return;
    setGroupAvatar(address);
    m_toast->showToast(strings().uploadSuccess(), ToastService::Success);
}

QCoro::Task<bool> ImproveGroupInfoPageModel::useLaunchChatGroup()
{
    // One group per press: a second press while the first is on its way is not a second group.
    if (m_creating)
        co_return false;
    const QString name = m_groupName;
    // A name never typed ends silently, while one of blanks such as "  " gets past this test and
    // is explained by the next.
    if (name.isEmpty())
        co_return false;
    if (name.trimmed().isEmpty()) {
        setProblem(strings().groupNameBlankTips());
        co_return false;
    }
    // Name, friends and avatar are copied before the waits. What is posted, remembered and
    // announced is then the same set, even if the dialog is edited while the request is on its
    // way.
    const QList<qint64> friends = m_choice->selectedIds();
    if (friends.isEmpty()) {
        setProblem(strings().chooseGroupMembersTips());
        co_return false;
    }
    const std::optional<SessionUser> me = m_user->user();
    if (!me)
        co_return false;
    setProblem(QString());

    QPointer<ImproveGroupInfoPageModel> self(this);
    const int session = m_session;
    const QString avatar = m_groupAvatar;
    setCreating(true);
    bool done = false;
    try {
        QString groupId;
        // Name, avatar and friends must all equal the remembered ones, the friends in the same
        // order. With a match the post is skipped and just the announcement is sent.
        if (m_launched && m_launched->name == name && m_launched->avatar == avatar && m_launched->friends == friends) {
            // Made already, only its announcement failed: that is what is tried again.
            groupId = m_launched->groupId;
        } else {
            // The dialog now describes another group, so the pending announcement of the earlier
            // one is given up.
            m_launched.reset();
            const QJsonObject param = launchParam(name, avatar, friends, me->id);
            const ApiReply reply = co_await m_api->post(LaunchPath, param);
            if (!self)
                co_return false;
            // The session is tested first: after a reset the reply is neither checked nor
            // remembered, and groupId stays empty.
            if (session == m_session && checkReply(reply, m_toast)) {
                groupId = wire::LaunchedGroupJson::fromJson(reply.data).groupId;
                // Stored before the announcement is tried, so that a failed send or an exception
                // there still leaves the id for the next press.
                m_launched = Launched{groupId, name, avatar, friends};
            }
        }
        // Still empty after a refusal or a reply without an id; there is then nothing to announce
        // and the result is false.
        if (!groupId.isEmpty()) {
            done = co_await sendGroupSysMsg(groupId, name, friends.size() + 1, avatar);
            if (!self)
                co_return done;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        qCWarning(lcContacts).noquote() << "❌ useLaunchChatGroup 出错 " + QString::fromUtf8(e.what());
    }
    // Reached after success, refusal and exception alike. The earlier exits since
    // setCreating(true) are taken when the object is gone; an exit added here for another reason
    // would leave the dialog locked, as m_creating blocks the next press.
    setCreating(false);
    co_return done;
}

// The strings are taken by value because the coroutine reads them after it has suspended, when a
// caller's own may no longer exist.
QCoro::Task<bool> ImproveGroupInfoPageModel::sendGroupSysMsg(QString groupId, QString groupName, qint64 memberCounts,
                                                             QString groupAvatar)
{
    const std::optional<SessionUser> me = m_user->user();
    if (!me)
        co_return false;
    // One reading of the clock serves as both id and timestamp: 1700000000000 gives the id
    // "1700000000000" and that same time.
    const qint64 now = Clock::instance()->nowMs();
    wire::SendMsgParam p;
    p.id = QString::number(now);
    p.chatGroupId = groupId;
    p.userId = me->id;
    p.meFlag = true;
    p.userName = me->realName;
    p.userAvatar = me->avatar;
    p.messageType = store::SystemLine;
    p.contentType = store::TextContent;
    p.content = startedNotice(me->userName);
    p.timestamp = now;
    p.platFrom = 1;
    p.showTimeFlag = false;
    p.groupName = groupName;
    p.groupType = store::GroupChat;
    p.memberCounts = memberCounts;
    p.groupAvatar = groupAvatar;
    p.mobile = me->mobile;

    QPointer<ImproveGroupInfoPageModel> self(this);
    const int session = m_session;
    const bool sent = co_await m_socket->sendMessage(p.toJson(), QStringLiteral("LaunchGroup"));
    if (!self || session != m_session)
        co_return false;
    if (!sent) {
        // The group exists on the server; the dialog stays open.
        m_toast->showToast(QStringLiteral("发送失败，稍后再试"), ToastService::Error);
        co_return false;
    }
    // Announced, so nothing is left to resume: pressing again with the same entries makes a new
    // group.
    if (m_launched && m_launched->groupId == groupId)
        m_launched.reset();
    m_toast->showToast(strings().createdSuccess(), ToastService::Success);
    co_await chat::ClockDelay::wait(OpenDelayMs);
    // A reset during the wait cancels the opening, so the old session's group does not open in the
    // next one.
    if (!self || session != m_session)
        co_return false;
    emit groupCreated(groupId, GroupListPageModel::chatTitle(groupName, memberCounts));
    co_return true;
}

void ImproveGroupInfoPageModel::reset()
{
    // Bumped before the upload is cancelled, so a coroutine that resumes from here on finds a
    // different session and drops its result.
    ++m_session;
    m_launched.reset();
    m_upload->cancel();
    m_upload->dismiss();
    // Cleared through the setters, so that bound QML properties are told of the change.
    setGroupNameController(QString());
    setGroupAvatar(QString());
    setProblem(QString());
    setCreating(false);
}

} // namespace quorix::contacts

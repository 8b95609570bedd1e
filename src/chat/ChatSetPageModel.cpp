/*
 * Carries out changes to a conversation's settings by combining server requests, the local store
 * and system lines sent into the chat. Mute and pin go into the store first and are then posted.
 * Send restriction, name and avatar are posted first, announced once the server accepts, and then
 * read again if that group is still open. Coroutines that wait on the network copy the group id
 * beforehand and check a QPointer to the model after resuming, because the open chat or the model
 * itself may be gone by then. The session counter ties delayed removals and avatar uploads to the
 * session they began in.
 */
#include "chat/ChatSetPageModel.h"

#include "chat/ChatLog.h"
#include "chat/ChatPageModel.h"
#include "chat/ClockDelay.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "net/AvatarUpload.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/ChatCodes.h"

#include <QPointer>

namespace quorix::chat {

namespace {

// (Built outside the coroutines: GCC 12 cannot compile a braced initializer list inside a
// coroutine body.)
QJsonObject groupSetParam(qint64 userId, const QString &groupId, bool muted, bool pinned)
{
    // Both flags travel in one request, so a caller changing one must supply the current value of
    // the other. Muting a chat that is already pinned gives chatStatus 1 and topFlag 1.
    return QJsonObject{
        {"userId", userId}, {"groupId", groupId}, {"chatStatus", muted ? 1 : 0}, {"topFlag", pinned ? 1 : 0}};
}

QJsonObject notice(const QString &text)
{
    return QJsonObject{{"text", text}};
}

QJsonObject sendStateParam(const QString &groupId, bool restricted)
{
    // Restricted maps to 2 and unrestricted to 0, so this number must not be treated as a plain
    // flag.
    return QJsonObject{
        {"chatGroupId", groupId},
        {"chatGroupStatus", restricted ? ChatSetPageModel::SendRestricted : ChatSetPageModel::SendAllowed}};
}

// Here chatGroupStatus is a JSON boolean, while sendStateParam puts the number 2 or 0 under the
// same key; the two objects are not interchangeable.
QJsonObject sendStateNotice(bool restricted)
{
    // Which line goes out follows the state before the change; the flag is the new state.
    return QJsonObject{{"text", restricted ? strings().disableSendMsgTips1() : strings().disableSendMsgTips2()},
                       {"chatGroupStatus", restricted}};
}

QJsonObject leaveNotice(const QString &userName)
{
    return QJsonObject{{"text", strings().quitGroupNotice(userName)}, {"sysMsgType", "quitGroup"}};
}

QJsonObject groupIdParam(const QString &groupId)
{
    return QJsonObject{{"groupId", groupId}};
}

QJsonObject renameParam(const QString &groupId, const QString &name)
{
    return QJsonObject{{"groupId", groupId}, {"groupName", name}};
}

QJsonObject avatarParam(const QString &groupId, const QString &avatar)
{
    return QJsonObject{{"groupId", groupId}, {"groupAvatar", avatar}};
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// The services are kept as raw pointers and used until this object ends, so they must outlive it.
// Passing this as the connection's context drops the connection when the model is destroyed.
ChatSetPageModel::ChatSetPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                   LoadingOverlayState *overlay, FilePickerHelper *files, CurrentUser *user,
                                   ChatPageModel *chat, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_user(user)
    , m_chat(chat)
    , m_upload(new AvatarUpload(files, toast, this))
{
    // The upload row belongs to the settings of the chat it was started in: another chat
    // opened ends it (and its offer to retry) there and then.
    connect(m_chat, &ChatPageModel::chatGroupIdChanged, this, [this] {
        m_upload->cancel();
        m_upload->dismiss();
    });
}

ChatSetPageModel *ChatSetPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ChatSetPageModel>();
}

void ChatSetPageModel::setGroupNameController(const QString &text)
{
    // An unchanged text emits nothing, which keeps a two-way binding with the input from looping.
    if (text == m_groupName)
        return;
    m_groupName = text;
    emit groupNameControllerChanged();
}

bool ChatSetPageModel::openChatIsGroup() const
{
    // With no chat open the pointer is null and the answer is false, without asking isGroup.
    return m_chat->currentChat() && m_chat->isGroup();
}

bool ChatSetPageModel::isOwner() const
{
    // The coroutines use this as a silent check; mayModifyGroup wraps it for user actions and adds
    // the toast.
    return openChatIsGroup() && m_chat->isOwner();
}

// ---- the user's own settings ----------------------------------------------------------------

void ChatSetPageModel::changeMutedState()
{
    const auto chat = m_chat->currentChat();
    // The notices conversation has no such settings to toggle. The request is started without
    // waiting for its result.
    if (chat && !m_chat->showsNotices())
        setMuted(!chat->isMuted);
}

void ChatSetPageModel::changePinnedState()
{
    const auto chat = m_chat->currentChat();
    if (chat && !m_chat->showsNotices())
        setPinned(!chat->isPinned);
}

QCoro::Task<bool> ChatSetPageModel::setMuted(bool muted)
{
    const auto chat = m_chat->currentChat();
    if (!chat || !m_user->isSet())
        co_return false;
    // The pinned flag is read before the cache takes the new state.
    const QJsonObject param = groupSetParam(m_user->id(), chat->groupId, muted, chat->isPinned);
    // Passing no value for the pinned flag means that only muting is being changed here.
    m_store->changeMsgSet(chat->groupId, muted, std::nullopt);
    co_return co_await updateMyGroupSet(param, true);
}

QCoro::Task<bool> ChatSetPageModel::setPinned(bool pinned)
{
    const auto chat = m_chat->currentChat();
    if (!chat || !m_user->isSet())
        co_return false;
    // Built before the store call for the same reason as in setMuted: the flag not being changed
    // must be the current one.
    const QJsonObject param = groupSetParam(m_user->id(), chat->groupId, chat->isMuted, pinned);
    m_store->changeMsgSet(chat->groupId, std::nullopt, pinned);
    co_return co_await updateMyGroupSet(param, true);
}

void ChatSetPageModel::setConversationPinned(const QString &groupId, bool pinned)
{
    setConversationFlags(groupId, std::nullopt, pinned);
}

void ChatSetPageModel::setConversationMuted(const QString &groupId, bool muted)
{
    setConversationFlags(groupId, muted, std::nullopt);
}

// Works on a conversation by id, open or not. A flag without a value keeps what the row holds:
// pinned = true with no muted value on a muted row posts chatStatus 1 and topFlag 1.
QCoro::Task<bool> ChatSetPageModel::setConversationFlags(QString groupId, std::optional<bool> muted,
                                                         std::optional<bool> pinned)
{
    store::Shared<store::MsgListModel> row;
    try {
        row = m_store->getMessage(groupId);
    } catch (const std::exception &e) {
        // After a failed read the row stays null, so the check below ends the call with false.
        qCWarning(lcChat).noquote() << "❌ 会话设置出错 " + errorText(e);
    }
    // The null test has to come first, since the next condition reads through the row.
    if (!row || row->groupType == store::NoticeChat || groupId == store::NoticeGroupId || !m_user->isSet())
        co_return false;
    const QJsonObject param =
        groupSetParam(m_user->id(), groupId, muted.value_or(row->isMuted), pinned.value_or(row->isPinned));
    m_store->changeMsgSet(groupId, muted, pinned);
    // The open chat reads its information again, as after a change in its settings.
    const bool open = groupId == m_chat->chatGroupId();
    co_return co_await updateMyGroupSet(param, open);
}

void ChatSetPageModel::deleteConversation(const QString &groupId)
{
    if (groupId.isEmpty() || groupId == store::NoticeGroupId)
        return;
    // History goes first and both calls share one try: if clearing throws, the conversation entry
    // is not deleted. Nothing is sent to the server.
    try {
        m_store->clearHistory(groupId);
        m_store->deleteMessage(groupId);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 删除聊天出错 " + errorText(e);
    }
}

// Returns whether the server accepted the change. The parameter object is taken by value, so it
// stays valid in the coroutine while the request is pending.
QCoro::Task<bool> ChatSetPageModel::updateMyGroupSet(QJsonObject param, bool refresh)
{
    // Becomes null if the model is destroyed during a wait; no member may be touched after a
    // co_await until it has been tested.
    QPointer<ChatSetPageModel> self(this);
    m_overlay->show();
    bool done = false;
    try {
        const ApiReply reply = co_await m_api->post(MyGroupSetPath, param);
        if (!self)
            co_return false;
        done = checkReply(reply, m_toast);
        // The result is already fixed here: if reading the information again throws, the error is
        // logged and true still comes back.
        if (done && refresh)
            co_await m_chat->getChatGroupInfo();
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ changeMutedState 出错 " + errorText(e);
    }
    // Reached after success, refusal and exception alike, so that the show() above is matched.
    if (self)
        m_overlay->hide();
    co_return done;
}

// ---- the owner's settings -------------------------------------------------------------------

bool ChatSetPageModel::mayModifyGroup()
{
    // The invokables call this before starting a coroutine, so that someone who is not the owner
    // gets a reason instead of silence.
    if (isOwner())
        return true;
    m_toast->showToast(strings().onlyOwnerCanModify(), ToastService::Error);
    return false;
}

void ChatSetPageModel::changeSendMsgState()
{
    // Asks for the opposite of the state the open chat currently reports.
    if (mayModifyGroup())
        setSendRestricted(!m_chat->sendDisabled());
}

QCoro::Task<bool> ChatSetPageModel::setSendRestricted(bool restricted)
{
    // Checked again because this coroutine can be called directly, without mayModifyGroup.
    if (!isOwner())
        co_return false;
    QPointer<ChatSetPageModel> self(this);
    // Copied before the first wait; the request, the line and the later comparison must all mean
    // this group, even if the user opens another.
    const QString groupId = m_chat->chatGroupId();
    m_overlay->show();
    bool done = false;
    try {
        const ApiReply reply = co_await m_api->post(SendStatePath, sendStateParam(groupId, restricted));
        if (!self)
            co_return false;
        done = checkReply(reply, m_toast);
        // The line belongs to this group, whichever chat is open by now.
        if (done) {
            co_await sendLine(groupId, sendStateNotice(restricted));
            // The server has already accepted the change, so the answer is true although the model
            // is gone.
            if (!self)
                co_return true;
            // getChatGroupInfo takes no id and works on the open chat, so it is skipped when
            // another one has been opened.
            if (m_chat->chatGroupId() == groupId)
                co_await m_chat->getChatGroupInfo();
        }
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ changeSendMsgState 出错 " + errorText(e);
    }
    if (self)
        m_overlay->hide();
    co_return done;
}

void ChatSetPageModel::beginRename()
{
    // When the open chat is not a group the input is emptied, so a name from an earlier dialog
    // does not remain.
    setGroupNameController(openChatIsGroup() ? m_chat->groupName() : QString());
}

void ChatSetPageModel::updateGroupName()
{
    if (mayModifyGroup())
        renameGroup(m_groupName);
}

QCoro::Task<bool> ChatSetPageModel::renameGroup(QString name)
{
    // The user record is needed as well, because the announcement contains the user's name.
    if (!isOwner() || !m_user->isSet())
        co_return false;
    const QString groupId = m_chat->chatGroupId();
    // The line is composed before the request, while the user record is known to be set.
    const QJsonObject line = notice(strings().renameGroupNotice(m_user->user()->userName, name));
    co_return co_await updateGroupInfo(renameParam(groupId, name), line);
}

void ChatSetPageModel::selectSingleImage()
{
    if (mayModifyGroup())
        changeGroupAvatar();
}

QCoro::Task<bool> ChatSetPageModel::changeGroupAvatar()
{
    co_return co_await uploadGroupAvatar(false);
}

void ChatSetPageModel::retryGroupAvatar()
{
    // Does nothing unless the last upload failed.
    if (m_upload->failed())
        uploadGroupAvatar(true);
}

// Shared by the first attempt and the retry; only the way the address is obtained differs. The
// address is then published as groupAvatarUrl and set on the group.
QCoro::Task<bool> ChatSetPageModel::uploadGroupAvatar(bool again)
{
    if (!isOwner())
        co_return false;
    QPointer<ChatSetPageModel> self(this);
    const QString groupId = m_chat->chatGroupId();
    // Remembered so that an upload finishing after reset() is discarded: started in session 3 and
    // resumed in session 4, it sets nothing.
    const int session = m_session;
    QString address;
    if (again) {
        const QStringList addresses = co_await m_upload->retry();
        // value(0) yields an empty string for an empty list, so a retry without a result ends at
        // the same check as a first attempt without one.
        address = addresses.value(0);
    } else {
        address = co_await m_upload->pickAndUpload();
    }
    if (!self)
        co_return false;
    // Nothing came back, or the chat changed (or the session ended) while uploading.
    if (address.isEmpty() || session != m_session || m_chat->chatGroupId() != groupId)
        co_return false;
    if (m_groupAvatarUrl != address) {
        m_groupAvatarUrl = address;
        emit groupAvatarUrlChanged();
    }
    // No address is passed: updateGroupAvatar reads the member stored just above, so that
    // assignment must come first.
    co_return co_await updateGroupAvatar();
}

QCoro::Task<bool> ChatSetPageModel::updateGroupAvatar()
{
    // Ownership is tested again, since it may have changed during the upload and this method can
    // also be called on its own.
    if (!isOwner() || !m_user->isSet() || m_groupAvatarUrl.isEmpty())
        co_return false;
    const QJsonObject line = notice(strings().changeGroupAvatarNotice(m_user->user()->userName));
    co_return co_await updateGroupInfo(avatarParam(m_chat->chatGroupId(), m_groupAvatarUrl), line);
}

QCoro::Task<bool> ChatSetPageModel::updateGroupInfo(QJsonObject param, QJsonObject notice)
{
    QPointer<ChatSetPageModel> self(this);
    // The target is taken from the request itself, so param must contain groupId; without it the
    // line would be addressed to an empty id.
    const QString groupId = param.value(QLatin1String("groupId")).toString();
    m_overlay->show();
    bool done = false;
    try {
        const ApiReply reply = co_await m_api->post(GroupInfoPath, param);
        if (!self)
            co_return false;
        done = checkReply(reply, m_toast);
        if (done) {
            // Sent only after acceptance, so the group is not told of a rename or avatar the
            // server refused.
            co_await sendLine(groupId, notice);
            if (!self)
                co_return true;
            if (m_chat->chatGroupId() == groupId)
                co_await m_chat->getChatGroupInfo();
        }
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ updateGroupInfo 出错 " + errorText(e);
    }
    if (self)
        m_overlay->hide();
    co_return done;
}

// ---- history, leaving, dismissing -----------------------------------------------------------

void ChatSetPageModel::clearMsg()
{
    const QString groupId = m_chat->chatGroupId();
    if (groupId.isEmpty() || m_chat->showsNotices())
        return;
    m_store->clearHistory(groupId);
    // The store is cleared first, so that the open chat loads its list from the cleared state.
    m_chat->getChatMsgList();
}

void ChatSetPageModel::quitChatGroup()
{
    leaveGroup();
}

void ChatSetPageModel::delChatGroup()
{
    if (mayModifyGroup())
        dismissGroup();
}

QCoro::Task<bool> ChatSetPageModel::leaveGroup()
{
    // The owner dismisses the group instead.
    if (!openChatIsGroup() || isOwner() || !m_user->isSet())
        co_return false;
    QPointer<ChatSetPageModel> self(this);
    const QString groupId = m_chat->chatGroupId();
    // Copied before the request, because the user record may be gone when the reply arrives and
    // the farewell line still needs the name.
    const QString userName = m_user->user()->userName;
    // A refused or failed request stops here, so there is no success toast, no line and no
    // removal.
    if (!co_await postGroupExit(QuitPath, groupId, QStringLiteral("quitChatGroup")))
        co_return false;
    // The user has left by now, so the result stays true even though the remaining local steps are
    // skipped.
    if (!self)
        co_return true;
    m_toast->showToast(strings().exitSuccessfully(), ToastService::Success);
    // The others learn that the user left, whatever the group's restriction and whichever chat
    // is open by now.
    co_await sendLine(groupId, leaveNotice(userName));
    if (self)
        co_await removeLater(groupId);
    co_return true;
}

// The order is the reverse of leaveGroup: the line is sent before the request, and the removal
// follows only when the server confirms.
QCoro::Task<bool> ChatSetPageModel::dismissGroup()
{
    if (!isOwner())
        co_return false;
    QPointer<ChatSetPageModel> self(this);
    const QString groupId = m_chat->chatGroupId();
    // The line goes out while the group still exists.
    co_await sendLine(groupId, notice(strings().delChatGroupTips()));
    if (!self)
        co_return false;
    if (!co_await postGroupExit(DismissPath, groupId, QStringLiteral("delChatGroup")))
        co_return false;
    if (!self)
        co_return true;
    m_toast->showToast(strings().disbandedSuccess(), ToastService::Success);
    co_await removeLater(groupId);
    co_return true;
}

QCoro::Task<bool> ChatSetPageModel::sendLine(QString groupId, QJsonObject content)
{
    // Only the group id is overridden; naming it explicitly keeps the line from going into
    // whichever chat is open.
    ChatPageModel::GroupOverride into;
    into.groupId = groupId;
    co_return co_await m_chat->sendMsg(store::SystemLine, store::TextContent, std::move(content), std::move(into));
}

// The request step shared by leaving and dismissing. The operation text only labels the log entry;
// path decides what the server does.
QCoro::Task<bool> ChatSetPageModel::postGroupExit(QString path, QString groupId, QString operation)
{
    QPointer<ChatSetPageModel> self(this);
    m_overlay->show();
    bool done = false;
    try {
        const ApiReply reply = co_await m_api->post(path, groupIdParam(groupId));
        if (!self)
            co_return false;
        done = checkReply(reply, m_toast);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ " + operation + " 出错 " + errorText(e);
    }
    if (self)
        m_overlay->hide();
    co_return done;
}

// Waits 2000 ms, then removes the conversation if the same session and user are still there.
QCoro::Task<void> ChatSetPageModel::removeLater(QString groupId)
{
    QPointer<ChatSetPageModel> self(this);
    const int session = m_session;
    // The user id is compared in addition to the session counter. If no user was set at the start,
    // 0 is remembered.
    const qint64 owner = m_user->isSet() ? m_user->id() : 0;
    co_await ClockDelay::wait(LeaveDelayMs);
    // Signed out meanwhile: the next user's cache is not touched.
    if (!self || session != m_session || !m_user->isSet() || m_user->id() != owner)
        co_return;
    // Deleted before the signal, so that its receivers find the store already without the
    // conversation.
    m_store->deleteMessage(groupId);
    emit conversationLeft(groupId);
}

void ChatSetPageModel::deleteClosedGroup()
{
    const QString groupId = m_chat->chatGroupId();
    // Only a chat reported as closed is removed; there is no request, line or delay, unlike
    // leaving or dismissing.
    if (groupId.isEmpty() || !m_chat->isClosed())
        return;
    m_store->deleteMessage(groupId);
    emit conversationLeft(groupId);
}

void ChatSetPageModel::checkFriend(qint64 userId)
{
    m_chat->goFriendInfo(userId);
}

void ChatSetPageModel::checkPartner()
{
    // The partner's id may be absent, so it is tested before being dereferenced.
    if (!m_chat->isGroup() && m_chat->friendUserId())
        checkFriend(*m_chat->friendUserId());
}

void ChatSetPageModel::reset()
{
    // Counting up is what drops a waiting removal: one scheduled in session 3 wakes in session 4,
    // sees the difference and deletes nothing. It comes before the cancel below, so an upload
    // coroutine resumed by it already finds the session changed.
    ++m_session;
    setGroupNameController(QString());
    m_upload->cancel();
    if (!m_groupAvatarUrl.isEmpty()) {
        m_groupAvatarUrl.clear();
        emit groupAvatarUrlChanged();
    }
}

} // namespace quorix::chat

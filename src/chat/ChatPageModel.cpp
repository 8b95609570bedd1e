/*
 * Holds the state of the one open chat and keeps it in step with the local cache, the server and
 * the view. Switching the id swaps the drafts, the cached conversation row is shown while the
 * server is asked for a fresh one, and the message list is filled with copies of the newest cached
 * page. Further pages are located by counting the cached messages newer than a held one, so
 * arrivals do not shift them. Cache signals bring later changes, and sending is handed to the
 * sender object. Requests are coroutines: after each reply they check that this model still
 * exists, and before touching the open chat that it is still the one they asked about.
 */
#include "chat/ChatPageModel.h"

#include "chat/ClosedGroups.h"

#include "chat/DraftStore.h"

#include "chat/ChatLog.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "store/records/ChatCodes.h"
#include "wire/ChatGroupInfoJson.h"
#include "wire/ChatRequestParams.h"
#include "wire/RecordConverters.h"
#include "wire/ReplyRecords.h"

#include <QPointer>

namespace quorix::chat {

namespace {

// A page shorter than this is taken as the end of the history. A chat of exactly 20 messages
// therefore still reports more; the next read comes back empty and corrects it.
constexpr int kPageSize = 20;
// Ten minutes, measured from the last message that carries a separator, not from the message just
// before.
constexpr qint64 kTimeSeparatorGapMs = 600'000;

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

std::shared_ptr<store::ChatMsgModel> copyOf(const store::Shared<store::ChatMsgModel> &msg)
{
    // The shown list keeps its own copies: the time separator flags are display state.
    return std::make_shared<store::ChatMsgModel>(*msg);
}

} // namespace

ChatPageModel::ChatPageModel(ApiService *api, WebSocketManager *socket, store::LocalStoreManager *store,
                             ToastService *toast, LoadingOverlayState *overlay, FilePickerHelper *filePicker,
                             CurrentUser *user, DraftStore *drafts, ClosedGroups *closed, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_user(user)
    , m_drafts(drafts)
    , m_closed(closed)
    , m_messages(new ChatMessageListModel(user, this))
    , m_images(new ChatImageList(store, user, this))
    , m_members(new ChatMemberListModel(this))
    , m_sender(new ChatSender(this, socket, toast, overlay, filePicker, user, this))
{
    // sendAllowed() is computed from the closed state, the restriction and the ownership in the
    // current row, so a change of any of them must announce it. A new chat id reaches it in two
    // steps, through closedChanged.
    connect(this, &ChatPageModel::sendDisabledChanged, this, &ChatPageModel::sendAllowedChanged);
    connect(this, &ChatPageModel::currentChatChanged, this, &ChatPageModel::sendAllowedChanged);
    connect(this, &ChatPageModel::closedChanged, this, &ChatPageModel::sendAllowedChanged);
    connect(this, &ChatPageModel::chatGroupIdChanged, this, &ChatPageModel::closedChanged);
    // An empty id from ClosedGroups does not name a group, so it is taken to concern the open one
    // too.
    connect(m_closed, &ClosedGroups::changed, this, [this](const QString &groupId) {
        if (groupId.isEmpty() || groupId == m_chatGroupId)
            emit closedChanged();
    });
    connect(m_messages, &ChatMessageListModel::moreRequested, this, &ChatPageModel::loadMore);
    connect(m_messages, &ChatMessageListModel::newerRequested, this, &ChatPageModel::loadNewer);
    connect(m_messages, &ChatMessageListModel::newestNeeded, this, &ChatPageModel::showNewest);
    connect(m_store, &store::LocalStoreManager::messageAdded, this, &ChatPageModel::onMessageAdded);
    connect(m_store, &store::LocalStoreManager::messageUpdated, this, &ChatPageModel::onMessageUpdated);
    connect(m_store, &store::LocalStoreManager::messagesRemoved, this, &ChatPageModel::onMessagesRemoved);
    connect(m_store, &store::LocalStoreManager::conversationChanged, this, &ChatPageModel::onConversationChanged);
    // The lookup is stored in the message list and may be called after the store is gone; the
    // guarded pointer then yields null instead of dangling.
    QPointer<store::LocalStoreManager> cache(m_store);
    m_messages->setCallRecordLookup([cache](const QString &msgId) -> std::shared_ptr<const store::CallRecordModel> {
        if (!cache)
            return nullptr;
        try {
            return cache->getCallRecordOf(msgId);
        } catch (const std::exception &) {
            return nullptr; // the line says the call's kind; the cache logs its own failure
        }
    });
    connect(m_store, &store::LocalStoreManager::callRecordsChanged, m_messages,
            &ChatMessageListModel::callRecordsChanged);
}

ChatPageModel *ChatPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ChatPageModel>();
}

bool ChatPageModel::showsNotices() const
{
    return m_chatGroupId == store::NoticeGroupId;
}

bool ChatPageModel::isGroup() const
{
    return m_currentChat && m_currentChat->groupType == store::GroupChat;
}

bool ChatPageModel::isOwner() const
{
    return m_currentChat && m_user->isSet() && m_currentChat->createUser == m_user->id();
}

// Being closed outweighs ownership: an owner may write in a restricted group, but nobody may in a
// closed one.
bool ChatPageModel::sendAllowed() const
{
    return !isClosed() && (!m_sendDisabled || isOwner());
}

QString ChatPageModel::closedReason() const
{
    return m_chatGroupId.isEmpty() ? QString() : m_closed->reason(m_chatGroupId);
}

bool ChatPageModel::isClosed(const QString &groupId) const
{
    return !groupId.isEmpty() && !m_closed->reason(groupId).isEmpty();
}

// Prefers this model's own row for the open chat, since it can hold a restriction the cache has
// not learnt yet. Null for an empty id, an unknown group or a failed cache read, so callers must
// check.
store::Shared<store::MsgListModel> ChatPageModel::conversation(const QString &groupId) const
{
    if (groupId.isEmpty())
        return nullptr;
    if (groupId == m_chatGroupId && m_currentChat)
        return m_currentChat;
    try {
        return m_store->getMessage(groupId);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ getMessage 出错 " + errorText(e);
    }
    return nullptr;
}

// A closed group answers false here because it has its own reason to show. An unknown conversation
// or a one-to-one chat is not restricted either.
bool ChatPageModel::restrictedToOwner(const QString &groupId) const
{
    if (groupId.isEmpty() || isClosed(groupId))
        return false;
    const auto row = conversation(groupId);
    if (!row || row->groupType != store::GroupChat)
        return false;
    // The open chat's restriction is the one pushed or read last; another's the cache's.
    const bool restricted = groupId == m_chatGroupId ? m_sendDisabled : row->chatGroupStatus;
    const bool owner = m_user->isSet() && row->createUser == m_user->id();
    return restricted && !owner;
}

QString ChatPageModel::restrictionOf(const QString &groupId) const
{
    return restrictedToOwner(groupId) ? strings().onlyOwnerCanSend() : QString();
}

// Clears the text only where it still equals what was sent, so anything typed while the message
// was on its way survives. The user may have moved to another chat meanwhile; then that chat's
// stored draft is cleared instead of the input box.
void ChatPageModel::textSent(const QString &groupId, const QString &text)
{
    if (groupId == m_chatGroupId) {
        if (m_inputText == text)
            setInputText(QString());
    } else if (!groupId.isEmpty() && m_drafts->draft(groupId) == text) {
        m_drafts->setDraft(groupId, QString(), true);
    }
}

void ChatPageModel::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    // What is typed is the open conversation's draft until it is sent.
    if (!m_chatGroupId.isEmpty() && m_chatGroupId != store::NoticeGroupId)
        m_drafts->setDraft(m_chatGroupId, text);
    emit inputTextChanged();
}

// The order matters: the draft must be stored while m_chatGroupId still names the chat being left.
// The new text is assigned directly, as setInputText() would write it straight back as a draft.
void ChatPageModel::setChatGroupId(const QString &groupId)
{
    if (groupId == m_chatGroupId)
        return;
    // The chat left keeps what was typed in it; the chat opened shows its own draft.
    if (!m_chatGroupId.isEmpty())
        m_drafts->setDraft(m_chatGroupId, m_inputText, true);
    m_chatGroupId = groupId;
    m_inputText = m_drafts->draft(groupId);
    emit inputTextChanged();
    emit chatGroupIdChanged();
}

// Signals even when the same row is set again, so listeners can be called without a visible
// difference.
void ChatPageModel::setCurrentChat(store::Shared<store::MsgListModel> chat)
{
    m_currentChat = std::move(chat);
    qCDebug(lcChat) << "🔥 群组信息变化，刷新页面";
    emit currentChatChanged();
}

void ChatPageModel::setSendDisabled(bool disabled)
{
    if (disabled == m_sendDisabled)
        return;
    m_sendDisabled = disabled;
    emit sendDisabledChanged();
}

// Switches the id and the group's information only; the message list is not filled here, as
// openChat() does.
QCoro::Task<void> ChatPageModel::updateChatGroupId(QString groupId)
{
    setChatGroupId(groupId);
    co_await updateChatGroupInfo();
}

QCoro::Task<void> ChatPageModel::openChat(QString groupId, int firstUnread)
{
    if (groupId != m_chatGroupId) {
        // Nothing of the chat left stays under the one opened: its members, its partner.
        m_members->setMembers({});
        m_friendUserId.reset();
    }
    setChatGroupId(groupId);
    // The cached row, and the reading of the group's information, start here.
    QCoro::Task<void> info = updateChatGroupInfo();
    getChatMsgList();
    m_messages->markFirstUnread(firstUnread);
    // The count and the newest key together fix where the unread messages lay at opening.
    // showFirstUnread() needs both, because messages arriving later push them further from the
    // top. The key is read after the list was filled, and stays empty for an empty chat.
    m_unreadAtOpen = firstUnread;
    m_newestKeyAtOpen = m_messages->rowCount() > 0 ? m_messages->messages().first()->msgKey : QString();
    co_await info;
}

QCoro::Task<void> ChatPageModel::updateChatGroupInfo()
{
    QPointer<ChatPageModel> self(this);
    auto cached = m_store->getMessage(m_chatGroupId);
    setCurrentChat(cached);
    if (cached) {
        setSendDisabled(cached->chatGroupStatus);
        getChatGroupInfo(); // refreshes in the background
    } else {
        co_await getChatGroupInfo();
        if (!self)
            co_return;
    }
    if (isGroup())
        getChatGroupMembers();
}

void ChatPageModel::closeChat()
{
    // The id goes first: this stores the draft under the chat being left, and with no id set the
    // later setInputText() clears the box without erasing that draft.
    setChatGroupId(QString());
    setCurrentChat(nullptr);
    setSendDisabled(false);
    setInputText(QString());
    m_friendUserId.reset();
    m_currentPage = 0;
    m_messages->setMoreAvailable(false);
    m_messages->clear();
    m_images->open(QString());
    m_members->setMembers({});
}

void ChatPageModel::changeChatGroupId()
{
    setChatGroupId(store::NoticeGroupId);
}

QCoro::Task<void> ChatPageModel::getChatGroupInfo()
{
    QPointer<ChatPageModel> self(this);
    // The open chat can change while the reply is awaited, so the id asked for is kept and
    // compared afterwards.
    const QString requested = m_chatGroupId;
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
        const QJsonObject body = wire::GetChatGroupInfoParam{requested}.toJson();
        const ApiReply reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        // A group that no longer has the user (removed while away, or dismissed) is read-only
        // from now on, without a toast each time it is opened.
        if (!reply.ok && (reply.code == GroupRefused || reply.code == GroupGone) && m_currentChat
            && m_currentChat->groupId == requested && m_currentChat->groupType == store::GroupChat) {
            m_closed->close(requested, reply.code == GroupGone ? ClosedGroups::Dismissed : ClosedGroups::Removed);
            co_return;
        }
        if (!checkReply(reply, m_toast))
            co_return;
        // A successful reply shows that the user belongs to the group, so an earlier closed mark
        // is lifted.
        m_closed->reopen(requested);
        const wire::ChatGroupInfoJson info = wire::ChatGroupInfoJson::fromJson(reply.object());
        if (!m_user->isSet())
            throw std::runtime_error("no user record is loaded");
        const qint64 me = m_user->id();

        const auto &group = info.imGroup;
        store::MsgListModel row = wire::conversationRow(info, me);
        // A one-to-one chat keeps the name it is shown under (the friend's remark); and the open
        // chat has nothing unread.
        if (group.groupType != store::GroupChat && m_currentChat && m_currentChat->groupId == group.groupId)
            row.groupName = m_currentChat->groupName;
        row.unReadNum = QStringLiteral("0");

        // The server's last message was cleared here: the row keeps showing none.
        if (!info.imGroupMessageRef.createTime.isEmpty()
            && m_store->isCleared(group.groupId, row.lastMsgTime, info.imGroupMessageRef.msgId)) {
            const auto cached = m_store->getMessage(group.groupId);
            row.lastMsgContent = cached ? cached->lastMsgContent : QString();
            row.lastMsgUserName = cached ? cached->lastMsgUserName : QString();
            row.lastMsgTime = cached ? cached->lastMsgTime : row.lastMsgTime;
        }
        // Done before the check for a changed chat, because the link between friend and chat holds
        // whichever chat is open.
        if (group.groupType == store::SingleChat)
            m_store->linkSingleChat(group.groupId, group.friendUserId);

        // Another chat may have been opened while the reply was on its way; and a reply about
        // another group than the one asked for does not move the open chat.
        if (requested != m_chatGroupId || group.groupId != requested)
            co_return;
        m_friendUserId = group.friendUserId;
        // The cache is updated first and then read back, so the open chat shows the row as the
        // cache holds it, and the restriction follows from that row.
        m_store->updateMsg(row);
        setChatGroupId(group.groupId);
        setCurrentChat(m_store->getMessage(group.groupId));
        if (m_currentChat)
            setSendDisabled(m_currentChat->chatGroupStatus);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ getChatGroupInfo 出错 " + errorText(e);
    }
}

QCoro::Task<void> ChatPageModel::getChatGroupMembers()
{
    QPointer<ChatPageModel> self(this);
    const QString requested = m_chatGroupId;
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");
        const QJsonObject body = wire::GetChatGroupInfoParam{requested}.toJson();
        const ApiReply reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        // The information request of the same opening closes the chat; no second toast.
        if (!reply.ok && (reply.code == GroupRefused || reply.code == GroupGone))
            co_return;
        if (!checkReply(reply, m_toast))
            co_return;
        QList<wire::MemberItemJson> members;
        const QJsonArray items = reply.array();
        for (const QJsonValue &item : items)
            members.append(wire::MemberItemJson::fromJson(item.toObject()));
        // Members of a chat left meanwhile must not appear under the one opened since.
        if (requested != m_chatGroupId)
            co_return;
        m_members->setMembers(members);
        qCDebug(lcChat) << "🔥 群组成员变化，刷新页面";
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ getChatGroupInfoParam 出错 " + errorText(e);
    }
}

// Reads the newest page afresh and replaces all rows. It therefore also serves to return from the
// history and to drop removed messages, at the cost of the scroll position.
void ChatPageModel::getChatMsgList()
{
    m_currentPage = 0;
    QList<std::shared_ptr<store::ChatMsgModel>> page;
    for (const auto &msg : m_store->getChatMsgList(m_chatGroupId, 0))
        page.append(copyOf(msg));
    m_images->open(m_chatGroupId);
    // Before the reset: the view asks whether there is more as it takes the new rows.
    m_messages->setMoreAvailable(page.size() >= kPageSize);
    m_messages->reset(page);
    // Follows the reset, which would otherwise wipe the pending lines again.
    m_sender->showPending();
    m_images->addNewImg(page);
    if (!page.isEmpty())
        setTimeFlag();
}

// Everything here runs synchronously, so the flag only stops a nested call, such as the view
// asking again while rows are being appended.
void ChatPageModel::loadMore()
{
    if (m_isLoadingMore || m_chatGroupId.isEmpty())
        return;
    m_isLoadingMore = true;
    // The page after the oldest message held, by its key: arrivals and dropped rows do not
    // move where it starts.
    QList<std::shared_ptr<store::ChatMsgModel>> older;
    const auto &held = m_messages->messages();
    // If 39 cached messages are newer than the oldest one held, the skip is 39 + 1 = 40 and the
    // page covers offsets 40 to 59, counted from the newest at 0.
    const int skip = held.isEmpty() ? 0 : newerThan(held.last()->msgKey, true);
    for (const auto &msg : m_store->getChatMsgRange(m_chatGroupId, skip, kPageSize))
        older.append(copyOf(msg));
    m_messages->setMoreAvailable(older.size() >= kPageSize);
    if (!older.isEmpty()) {
        ++m_currentPage;
        addChatMsgList(older);
    }
    m_isLoadingMore = false;
}

// The count of newer messages is also the message's offset from the newest, which has 0. With
// andItself the result is the offset just behind it; the extra one is added only if the cache
// holds the message, since a shown line need not be cached.
int ChatPageModel::newerThan(const QString &msgKey, bool andItself) const
{
    return m_store->countChatMsgNewerThan(m_chatGroupId, msgKey) + (andItself && m_store->hasChatMsg(msgKey) ? 1 : 0);
}

void ChatPageModel::loadNewer()
{
    if (m_isLoadingMore || m_chatGroupId.isEmpty() || m_messages->atNewest())
        return;
    const auto &held = m_messages->messages();
    if (held.isEmpty()) {
        showNewest();
        return;
    }
    m_isLoadingMore = true;
    const int newer = newerThan(held.first()->msgKey, false);
    // Takes the page directly above the newest row held. With 50 newer messages it skips 30 and
    // reads offsets 30 to 49; with 12 it skips 0 and reads just those 12, so no held row is read
    // twice.
    const int skip = std::max(0, newer - kPageSize);
    QList<std::shared_ptr<store::ChatMsgModel>> page;
    for (const auto &msg : m_store->getChatMsgRange(m_chatGroupId, skip, newer - skip))
        page.append(copyOf(msg));
    m_images->addNewImg(page);
    m_messages->prepend(page, skip == 0);
    // Pending lines belong at the newest end, so they return only once the window reaches it.
    if (skip == 0)
        m_sender->showPending();
    setTimeFlag();
    m_isLoadingMore = false;
}

void ChatPageModel::showWindowAt(int skip)
{
    // A page either side of the one asked for, so the view can scroll both ways at once.
    const int start = std::max(0, skip - kPageSize);
    QList<std::shared_ptr<store::ChatMsgModel>> rows;
    for (const auto &msg : m_store->getChatMsgRange(m_chatGroupId, start, skip - start + 2 * kPageSize))
        rows.append(copyOf(msg));
    m_messages->resetWindow(rows, start == 0, rows.size() >= skip - start + 2 * kPageSize);
    if (start == 0)
        m_sender->showPending();
    m_images->addNewImg(rows);
    if (!rows.isEmpty())
        setTimeFlag();
}

int ChatPageModel::rowOf(const QString &msgKey) const
{
    const auto &held = m_messages->messages();
    for (int row = 0; row < held.size(); ++row)
        if (held.at(row)->msgKey == msgKey)
            return row;
    return -1;
}

// Returns the row to scroll to: 0, or -1 when nothing is shown. The cache is read again only if
// the window had moved back from the newest message.
int ChatPageModel::showNewest()
{
    if (m_chatGroupId.isEmpty())
        return -1;
    if (!m_messages->atNewest())
        getChatMsgList();
    return m_messages->rowCount() > 0 ? 0 : -1;
}

int ChatPageModel::showOldest()
{
    if (m_chatGroupId.isEmpty())
        return -1;
    const int total = m_store->countChatMsgNewerThan(m_chatGroupId, QString()); // every key is greater
    if (total == 0)
        return -1;
    // Offsets start at 0, so the oldest of 300 messages is at 299. The window around it starts at
    // 279 and gets 21 of the 60 rows asked for, which marks the history as ended.
    const auto oldest = m_store->getChatMsgRange(m_chatGroupId, total - 1, 1);
    if (oldest.isEmpty())
        return -1;
    if (!m_messages->contains(oldest.first()->msgKey))
        showWindowAt(total - 1);
    return rowOf(oldest.first()->msgKey);
}

int ChatPageModel::showFirstUnread()
{
    if (m_chatGroupId.isEmpty() || !m_messages->unreadPending())
        return -1;
    QString key = m_messages->firstUnreadKey();
    // Messages that arrived since the chat was opened; they are not part of the unread count taken
    // then.
    const int since = m_newestKeyAtOpen.isEmpty() ? 0 : newerThan(m_newestKeyAtOpen, false);
    // The limit is 120 - 20 = 100 rows. With 3 arrivals and 30 unread, 33 rows are needed and
    // paging suffices. The spare page keeps the last load from overfilling the window, which would
    // drop the newest rows.
    if (key.isEmpty() && m_messages->atNewest()
        && since + m_unreadAtOpen <= ChatMessageListModel::WindowRows - kPageSize) {
        // Within reach of the newest rows: page after page until the line is placed, the
        // window staying at the newest message; a page that adds nothing ends it.
        while (m_messages->unreadPending() && m_messages->firstUnreadRow() < 0 && m_messages->moreAvailable()) {
            const int before = m_messages->rowCount();
            loadMore();
            if (m_messages->rowCount() == before)
                break;
        }
        return m_messages->unreadPending() ? m_messages->firstUnreadRow() : -1;
    }
    if (key.isEmpty() && m_unreadAtOpen > 0) {
        // Not placed, and further back than the window reaches from the newest rows: the
        // window is read around it. Counted from the newest message at opening; what arrived
        // since is newer.
        const auto first = m_store->getChatMsgRange(m_chatGroupId, since + m_unreadAtOpen - 1, 1);
        if (first.isEmpty())
            return -1;
        key = first.first()->msgKey;
    }
    if (key.isEmpty())
        return -1;
    if (!m_messages->contains(key))
        showWindowAt(newerThan(key, false));
    // Set after the window was read, so that the marked message is among the rows held.
    m_messages->setFirstUnreadKey(key);
    return rowOf(key);
}

// Works only for a cached message of the open chat; anything else returns false and leaves the
// window alone. The row in the signal is valid at that moment, as later insertions shift it.
bool ChatPageModel::showMessage(const QString &msgKey)
{
    store::Shared<store::ChatMsgModel> msg;
    try {
        msg = m_store->getChatMsg(msgKey);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ showMessage 出错 " + errorText(e);
    }
    if (!msg || msg->groupId != m_chatGroupId || m_chatGroupId.isEmpty())
        return false;
    // The window is read around it, wherever it lies in the history.
    if (!m_messages->contains(msgKey))
        showWindowAt(newerThan(msgKey, false));
    const auto &shown = m_messages->messages();
    for (int row = 0; row < shown.size(); ++row) {
        if (shown.at(row)->msgKey == msgKey) {
            emit messageFocusRequested(row, msgKey);
            return true;
        }
    }
    return false;
}

void ChatPageModel::addChatMsgList(const QList<std::shared_ptr<store::ChatMsgModel>> &list)
{
    m_images->addNewImg(list);
    m_messages->append(list);
    setTimeFlag();
}

void ChatPageModel::onMessageAdded(const store::Shared<store::ChatMsgModel> &msg)
{
    if (!msg || m_chatGroupId.isEmpty() || msg->groupId != m_chatGroupId)
        return;
    // Shown already, it was the user's pending line: the echo takes its place.
    m_messages->arrive(copyOf(msg));
}

void ChatPageModel::onMessageUpdated(const store::Shared<store::ChatMsgModel> &msg)
{
    if (msg && msg->groupId == m_chatGroupId)
        m_messages->updateContent(*msg);
}

void ChatPageModel::onMessagesRemoved(const QString &groupId)
{
    // An empty id stands for a removal not limited to one group, so the open chat is read again
    // then as well.
    if (!m_chatGroupId.isEmpty() && (groupId.isEmpty() || groupId == m_chatGroupId))
        getChatMsgList();
}

void ChatPageModel::onConversationChanged(const store::Shared<store::MsgListModel> &row)
{
    // The user's own settings of the open chat (muted, pinned) show at once; the rest of this
    // model's copy changes when the group is read again.
    if (!row || !m_currentChat || row->groupId != m_currentChat->groupId)
        return;
    if (row->isMuted == m_currentChat->isMuted && row->isPinned == m_currentChat->isPinned)
        return;
    // The current row can be the object the cache handed out, so a changed copy replaces it
    // instead of being edited in place.
    auto changed = std::make_shared<store::MsgListModel>(*m_currentChat);
    changed->isMuted = row->isMuted;
    changed->isPinned = row->isPinned;
    setCurrentChat(changed);
}

// Walks from the oldest row to the newest. Messages at minutes 0, 6, 11 and 15 get separators at 0
// and 11: 11 is more than ten minutes after 0, though only five after 6, and 15 is four after 11.
// A gap of exactly ten minutes gets none. The oldest row held always has one and may lose it when
// older rows join, so the whole window is recomputed and only changed rows are reported.
void ChatPageModel::setTimeFlag()
{
    const auto &shown = m_messages->messages();
    std::optional<qint64> last;
    QList<int> changed;
    for (int i = int(shown.size()) - 1; i >= 0; --i) {
        auto &msg = *shown.at(i);
        const bool flag = !last || msg.timestamp - *last > kTimeSeparatorGapMs;
        if (flag)
            last = msg.timestamp;
        if (msg.showTimeFlag != flag) {
            msg.showTimeFlag = flag;
            changed.append(i);
        }
    }
    m_messages->flagsChanged(changed);
}

QCoro::Task<bool> ChatPageModel::sendMsg(qint64 messageType, qint64 contentType, QJsonObject content,
                                         GroupOverride group)
{
    return m_sender->sendMsg(messageType, contentType, std::move(content), std::move(group));
}

// Starts the send without waiting and drops its result; sendText() is for callers that need to
// know the outcome.
void ChatPageModel::sendTextMsg()
{
    m_sender->sendText();
}

QCoro::Task<bool> ChatPageModel::sendText()
{
    return m_sender->sendText();
}

void ChatPageModel::selectSingleImage()
{
    m_sender->sendImages();
}

QStringList ChatPageModel::picturesAmong(const QList<QUrl> &urls)
{
    return m_sender->picturesAmong(urls);
}

QStringList ChatPageModel::picturesOnClipboard()
{
    return m_sender->picturesOnClipboard();
}

void ChatPageModel::sendPictureFiles(const QStringList &paths)
{
    m_sender->sendLocalPictures(paths);
}

QCoro::Task<void> ChatPageModel::sendImagePaths(QStringList paths)
{
    return m_sender->sendImagePaths(std::move(paths));
}

void ChatPageModel::enlargeImg(const QString &msgKey)
{
    m_images->enlarge(msgKey);
}

void ChatPageModel::updateChatGroupStatus(bool disabled)
{
    if (m_currentChat) {
        // Only this model's copy: the server holds the truth and the cache learns it when the
        // group is read again.
        auto changed = std::make_shared<store::MsgListModel>(*m_currentChat);
        changed->chatGroupStatus = disabled;
        // Assigned directly instead of through setCurrentChat(), so that row and flag already
        // agree when currentChatChanged goes out.
        m_currentChat = changed;
    }
    setSendDisabled(disabled);
    emit currentChatChanged();
}

// A status for a group other than the open one is ignored here; restrictedToOwner() reads that
// group's row from the cache.
void ChatPageModel::applyGroupStatus(const QString &groupId, bool disabled)
{
    if (m_currentChat && m_currentChat->groupId == groupId)
        updateChatGroupStatus(disabled);
}

void ChatPageModel::reloadGroup(const QString &groupId)
{
    if (!m_currentChat || m_currentChat->groupId != groupId)
        return;
    getChatGroupInfo();
    getChatGroupMembers();
}

// Returns the chat's id, or an empty string on any failure. It records the chat in the cache but
// does not open it; that is left to the caller.
QCoro::Task<QString> ChatPageModel::createSingleChat(QString friendName, qint64 friendId, qint64 userId)
{
    QPointer<ChatPageModel> self(this);
    m_overlay->show();
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/createSingleChat");
        const QJsonObject body = wire::CreateSingleChatParam{friendName, friendId, userId}.toJson();
        const ApiReply reply = co_await m_api->post(path, body);
        if (!self)
            co_return QString();
        m_overlay->hide();
        if (!checkReply(reply, m_toast))
            co_return QString();
        const QString groupId = wire::SingleChatJson::fromJson(reply.data).groupId;
        // The contact's chat is the one the server named, whatever is open by now.
        m_store->createSingleChat(groupId, friendId);
        co_return groupId;
    } catch (const std::exception &e) {
        // The exception may arrive after the model was destroyed, so its members are used only
        // while it still exists.
        if (self) {
            m_overlay->hide();
            m_toast->showToast(strings().httpErrorTips(), ToastService::Error);
        }
        qCWarning(lcChat).noquote() << "❌ createSingleChat 出错 " + errorText(e);
    }
    co_return QString();
}

// Does nothing for the user's own id or for someone who is not a cached contact, since the profile
// is requested by the contact's mobile number.
void ChatPageModel::goFriendInfo(qint64 userId)
{
    if (!m_user->isSet() || userId == m_user->id())
        return;
    const auto contact = m_store->getContactsInfoId(userId);
    if (!contact)
        return;
    emit friendProfileRequested(contact->mobile);
}

void ChatPageModel::sendFriendApply()
{
    // The friend's id is known only after the group information was read, so until then the
    // request is ignored.
    if (m_friendUserId)
        emit friendApplyRequested(*m_friendUserId);
}

} // namespace quorix::chat

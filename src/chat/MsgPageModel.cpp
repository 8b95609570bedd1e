#include "chat/MsgPageModel.h"

#include "chat/ChatLog.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatPageModel.h"
#include "core/ChatFocus.h"
#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"
#include "net/ApiService.h"
#include "realtime/IncomingMessage.h"
#include "store/records/ChatCodes.h"
#include "store/records/JsonValues.h"
#include "store/records/RecordKeys.h"
#include "wire/ChatGroupInfoJson.h"
#include "wire/ChatRequestParams.h"
#include "wire/HistoryMessageJson.h"
#include "wire/RecordConverters.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorix::chat {

MsgPageModel::MsgPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                           ChatFocus *focus, ChatPageModel *chat, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_user(user)
    , m_focus(focus)
    , m_chat(chat)
    , m_list(new ConversationListModel(this))
    , m_filtered(new ConversationFilterModel(this))
{
    // The open chat's gate, so that a burst moves the list and the chat in the same frames.
    m_listGate = m_chat ? m_chat->messages()->burstGate() : new BurstGate(this);
    m_filtered->setSourceModel(m_list);
    connect(m_filtered, &ConversationFilterModel::searchTextChanged, this, &MsgPageModel::searchTextChanged);
    connect(m_store, &store::LocalStoreManager::conversationChanged, this,
            [this](const store::Shared<store::MsgListModel> &row) { showRow(row->groupId, row); });
    connect(m_store, &store::LocalStoreManager::conversationRemoved, this,
            [this](const QString &groupId) { showRow(groupId, nullptr); });
    connect(m_store, &store::LocalStoreManager::conversationsReset, this, &MsgPageModel::updateMsgList);
}

MsgPageModel *MsgPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<MsgPageModel>();
}

bool MsgPageModel::displaysBefore(const store::MsgListModel &a, const store::MsgListModel &b)
{
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    if (a.isMuted != b.isMuted)
        return !a.isMuted;
    return a.lastMsgTime > b.lastMsgTime;
}

int MsgPageModel::unreadSum(const QList<store::Shared<store::MsgListModel>> &rows)
{
    int sum = 0;
    for (const auto &row : rows)
        if (row->unReadNum != QLatin1String("0") && !row->isMuted)
            sum += row->unReadNum.toInt();
    return sum;
}

void MsgPageModel::showRows(QList<store::Shared<store::MsgListModel>> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return displaysBefore(*a, *b); });
    m_list->setRows(rows);
    qCDebug(lcChat) << "🔥 会话列表变化，刷新页面";
    updateUnReadNum();
}

void MsgPageModel::updateMsgList()
{
    m_pending.clear(); // everything is read anew
    m_listGate->cancel(this);
    QList<store::Shared<store::MsgListModel>> rows;
    try {
        rows = m_store->getUserMsgList();
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ updateMsgList 出错 " + QString::fromUtf8(e.what());
        return;
    }
    showRows(rows);
}

void MsgPageModel::showRow(const QString &groupId, const store::Shared<store::MsgListModel> &row)
{
    // Changes are gathered and shown together once the current read has been handled, and at
    // most a few times a second during a burst, so a thousand pushes move the list a few
    // times, not a thousand times.
    m_pending.insert(groupId, row);
    m_listGate->schedule(this, [this] { flushPending(); });
}

void MsgPageModel::flushPending()
{
    if (m_pending.isEmpty())
        return;
    const auto pending = std::exchange(m_pending, {});
    // The cache told what the rows now are; the others are as the list shows them.
    QList<store::Shared<store::MsgListModel>> rows;
    rows.reserve(m_list->rowCount() + pending.size());
    for (int i = 0; i < m_list->rowCount(); ++i)
        if (!pending.contains(m_list->row(i)->groupId))
            rows.append(m_list->row(i));
    for (const auto &row : pending)
        if (row)
            rows.append(row);
    showRows(rows);
}

void MsgPageModel::updateUnReadNum()
{
    QList<store::Shared<store::MsgListModel>> rows;
    rows.reserve(m_list->rowCount());
    for (int i = 0; i < m_list->rowCount(); ++i)
        rows.append(m_list->row(i));
    const int sum = unreadSum(rows);
    if (sum == m_unreadTotal)
        return;
    m_unreadTotal = sum;
    emit unreadTotalChanged();
}

void MsgPageModel::resetSession()
{
    m_pending.clear();
    m_listGate->cancel(this);
    showRows({});
    m_filtered->setSearchText(QString());
    setLoading(false);
    setOnline(false);
    if (m_lastSyncMs != 0) {
        m_lastSyncMs = 0;
        emit lastSyncChanged();
    }
}

void MsgPageModel::updateSearchText(const QString &text)
{
    m_filtered->setSearchText(text);
}

void MsgPageModel::markSynced()
{
    m_lastSyncMs = Clock::instance()->nowMs();
    emit lastSyncChanged();
}

void MsgPageModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

store::Shared<store::MsgListModel> MsgPageModel::templateOf(const wire::ChatGroupInfoJson &info, qint64 owner) const
{
    return std::make_shared<const store::MsgListModel>(wire::conversationRow(info, owner));
}

QCoro::Task<void> MsgPageModel::getMyChatGroupList()
{
    QPointer<MsgPageModel> self(this);
    setLoading(true);
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/getMyChatGroupList");
        const QJsonObject body = wire::ChatGroupListParam{1, GroupPageSize}.toJson();
        const ApiReply reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            if (!m_user->isSet())
                throw std::runtime_error("no user record is loaded");
            const qint64 me = m_user->id();
            QList<wire::ChatGroupInfoJson> groups;
            const QJsonArray items = reply.array();
            for (const QJsonValue &item : items)
                groups.append(wire::ChatGroupInfoJson::fromJson(item.toObject()));
            const quint64 run = ++m_catchUpRun;
            QList<std::shared_ptr<CatchUp>> pending;
            for (const wire::ChatGroupInfoJson &group : std::as_const(groups)) {
                // A bad time text leaves out this conversation, not the ones after it.
                store::Shared<store::MsgListModel> templ;
                try {
                    templ = templateOf(group, me);
                } catch (const std::exception &e) {
                    qCWarning(lcChat).noquote() << "❌ getMyChatGroupList 跳过会话 " + group.imGroup.groupId + ": "
                                                       + QString::fromUtf8(e.what());
                    continue;
                }
                const QString groupId = templ->groupId;
                const qint64 unread = group.groupUser.unReadNum;
                const bool known = bool(m_store->getMessage(groupId));
                if (group.imGroup.groupType == store::SingleChat)
                    m_store->linkSingleChat(groupId, group.imGroup.friendUserId);
                if (!known && lastIsCleared(group))
                    continue; // removed here and nothing new since: it stays removed
                if (unread <= 0 && known && !hasNewsFor(group, me))
                    continue; // nothing missed
                if (!known && unread <= 0) {
                    // A conversation this cache has never seen (a new profile, another
                    // device's chats), all read: listed with its flags, and its latest page
                    // kept as read so opening it shows the conversation.
                    m_store->updateMsg(*templ);
                }
                auto catchUp = std::make_shared<CatchUp>();
                catchUp->groupId = groupId;
                catchUp->templ = templ;
                catchUp->unread = std::max<qint64>(unread, 0);
                catchUp->known = known;
                catchUp->firstSize = unread > 0 ? std::min<qint64>(unread, HistoryPageCap) : MissedPageSize;
                pending.append(catchUp);
            }
            // Every conversation's newest page first, so that one with thousands missing does
            // not hold back the others; then each reads on back to what the cache holds.
            for (const auto &catchUp : std::as_const(pending)) {
                co_await readBack(catchUp, run);
                if (!self || run != m_catchUpRun)
                    co_return;
            }
            setLoading(false);
            for (const auto &catchUp : std::as_const(pending)) {
                while (!catchUp->done) {
                    co_await readBack(catchUp, run);
                    if (!self || run != m_catchUpRun)
                        co_return;
                }
            }
            markSynced();
        }
        setLoading(false);
    } catch (const std::exception &e) {
        if (self)
            setLoading(false);
        qCWarning(lcChat).noquote() << "❌ getMyChatGroupList 出错 " + QString::fromUtf8(e.what());
    }
}

bool MsgPageModel::hasNewsFor(const wire::ChatGroupInfoJson &server, qint64 owner) const
{
    // The server names its last message; a cache that does not hold it missed something. (The
    // row itself may already show that message: opening a chat copies the server's row.) One
    // the user cleared is no news.
    const QString lastId = server.imGroupMessageRef.msgId;
    return !lastId.isEmpty() && !m_store->hasChatMsg(store::RecordKeys::message(lastId, owner))
           && !lastIsCleared(server);
}

bool MsgPageModel::lastIsCleared(const wire::ChatGroupInfoJson &server) const
{
    const auto &ref = server.imGroupMessageRef;
    if (ref.msgId.isEmpty() && ref.createTime.isEmpty())
        return false;
    return m_store->isCleared(server.imGroup.groupId, TimeFormat::stringToTimestampMs(ref.createTime), ref.msgId);
}

QCoro::Task<void> MsgPageModel::readBack(std::shared_ptr<CatchUp> catchUp, quint64 run)
{
    QPointer<MsgPageModel> self(this);
    if (catchUp->done)
        co_return;
    // Pages of one size line up with the pages before them only when the size divides what
    // was read: the size doubles from the first page's (s, s, 2s, 4s, ...) while that holds,
    // and stays at the largest such size within the server's page.
    qint64 size = catchUp->firstSize;
    if (catchUp->read > 0) {
        qint64 cap = catchUp->firstSize;
        while (cap * 2 <= HistoryPageCap)
            cap *= 2;
        size = std::min(catchUp->read, cap);
    }
    const qint64 page = catchUp->read / size + 1;
    // The newest `unread` messages of the conversation may count unread; those further back
    // were read elsewhere.
    const qint64 unreadBudget = std::max<qint64>(0, catchUp->unread - catchUp->read);
    const PageResult result = co_await mergeHistoryPage(catchUp->groupId, catchUp->templ, page, size,
                                                        !catchUp->known && catchUp->unread == 0, unreadBudget);
    if (!self || run != m_catchUpRun)
        co_return;
    catchUp->read += size;
    // A failed page ends this conversation's catch-up until the next one; a short page is the
    // server's last; a page with messages the cache holds (or the user cleared) reached them.
    // A conversation new to the cache is read back only over its unread messages.
    catchUp->done = !result.ok || result.length < size || result.fresh < result.length
                    || (!catchUp->known && catchUp->read >= catchUp->unread);
}

QCoro::Task<void> MsgPageModel::getMessageListByChatGroupId(QString groupId, store::Shared<store::MsgListModel> templ,
                                                            qint64 count)
{
    co_await mergeHistoryPage(groupId, templ, 1, count);
}

QCoro::Task<MsgPageModel::PageResult> MsgPageModel::mergeHistoryPage(QString groupId,
                                                                     store::Shared<store::MsgListModel> templ,
                                                                     qint64 page, qint64 count, bool read,
                                                                     qint64 unreadBudget)
{
    QPointer<MsgPageModel> self(this);
    PageResult result;
    try {
        const QString path = QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId");
        const QJsonObject body = wire::MessageListParam{groupId, page, count}.toJson();
        const ApiReply reply = co_await m_api->post(path, body);
        if (!self)
            co_return result;
        if (!checkReply(reply, m_toast))
            co_return result;
        if (!m_user->isSet())
            throw std::runtime_error("no user record is loaded");
        const qint64 me = m_user->id();

        // Read the whole page before merging any of it, so a message with a bad time text
        // leaves the group as it was instead of half merged.
        QList<store::ChatMsgModel> messages;
        const QJsonArray data = reply.array();
        for (qsizetype i = data.size() - 1; i >= 0; --i) {
            const wire::HistoryMessageJson h = wire::HistoryMessageJson::fromJson(data.at(i).toObject());
            messages.append(wire::cachedMessage(h, *templ, me));
        }
        // Messages the cache holds already, and those the user cleared, are counted out: a page
        // of them is where the catch-up of missed messages stops.
        result.length = int(messages.size());
        // messages runs oldest first: the newest unreadBudget of them are its last ones.
        const qsizetype firstUnread = unreadBudget < 0 ? 0 : std::max<qsizetype>(0, messages.size() - unreadBudget);
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const store::ChatMsgModel &msg = messages.at(i);
            const bool known = m_store->hasChatMsg(msg.msgKey);
            if (!known && m_store->isCleared(msg.groupId, msg.timestamp, msg.msgId))
                continue;
            result.fresh += known ? 0 : 1;
            if (msg.contentType == store::RedEnvelopeContent && known) {
                // The cached envelope carries state this client updated (taken, expired).
                qCDebug(lcChat) << "🧧 不更新本地红包消息数据";
            } else {
                store::MessageMerge merge = mergeForIncoming(msg, me, *m_focus);
                merge.read = merge.read || read || i < firstUnread;
                m_store->updateChatMsg(msg, merge);
            }
        }
        result.ok = true;
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ getMessageListByChatGroupId 出错 " + QString::fromUtf8(e.what());
    }
    co_return result;
}

QString MsgPageModel::conversationTitle(const store::MsgListModel &row)
{
    if (row.groupType == store::NoticeChat)
        return noticeConversationTitle();
    if (row.groupType == store::GroupChat)
        return row.groupName + QStringLiteral("(%1)").arg(row.memberCounts);
    return row.groupName;
}

QCoro::Task<void> MsgPageModel::goChat(store::Shared<store::MsgListModel> conversation)
{
    if (!conversation)
        co_return;
    const QString groupId = conversation->groupId;
    const QString title = conversationTitle(*conversation);
    co_await openConversation(groupId, title);
}

void MsgPageModel::goChat(const QString &groupId)
{
    const int row = m_list->indexOf(groupId);
    if (row >= 0)
        goChat(m_list->row(row));
}

QCoro::Task<void> MsgPageModel::openConversation(QString groupId, QString title, bool reveal)
{
    if (groupId.isEmpty())
        co_return;
    QPointer<MsgPageModel> self(this);
    store::Shared<store::MsgListModel> row;
    try {
        row = m_store->getMessage(groupId);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ goChat 出错 " + QString::fromUtf8(e.what());
    }
    const int unread = row ? row->unReadNum.toInt() : 0;
    // A cached conversation shows its own title, whoever opens it; the caller's names one
    // that is not cached yet.
    if (row)
        title = conversationTitle(*row);
    const bool notices = groupId == store::NoticeGroupId || (row && row->groupType == store::NoticeChat);
    // Read as it is seen; opened behind another menu, it is read once the messages show it.
    if ((reveal || notices) && unread > 0) {
        try {
            m_store->updateUnReadNum(groupId);
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ goChat 出错 " + QString::fromUtf8(e.what());
        }
    }
    if (notices) {
        m_chat->changeChatGroupId();
        emit conversationShown(true, noticeConversationTitle(), true);
        co_return;
    }
    emit conversationShown(false, title, reveal);
    co_await m_chat->openChat(groupId, unread);
    // A conversation opened without a title (not cached yet) takes its name once it is known.
    if (self && title.isEmpty() && m_chat->chatGroupId() == groupId && m_chat->currentChat())
        emit conversationShown(false, conversationTitle(*m_chat->currentChat()), false);
}

void MsgPageModel::markRead(const QString &groupId)
{
    if (groupId.isEmpty())
        return;
    try {
        m_store->updateUnReadNum(groupId);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 标为已读出错 " + QString::fromUtf8(e.what());
    }
    markReadOnServer(groupId);
}

QCoro::Task<bool> MsgPageModel::markReadOnServer(QString groupId)
{
    QPointer<MsgPageModel> self(this);
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
        const QJsonObject body = wire::GetChatGroupInfoParam{groupId}.toJson();
        const ApiReply reply = co_await m_api->post(path, body);
        if (!self)
            co_return false;
        if (!reply.ok)
            qCWarning(lcChat).noquote() << "⚠️ 服务器未记下已读 " + groupId + ": " + reply.message;
        co_return reply.ok;
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 标为已读出错 " + QString::fromUtf8(e.what());
    }
    co_return false;
}

void MsgPageModel::closeConversation(const QString &groupId)
{
    if (groupId.isEmpty() || groupId != m_chat->chatGroupId())
        return;
    m_chat->closeChat();
    emit conversationClosed();
}

QCoro::Task<void> MsgPageModel::openMessage(QString groupId, QString msgKey)
{
    if (m_chat->chatGroupId() == groupId) {
        m_chat->showMessage(msgKey);
        co_return;
    }
    // The chat holds its first page as soon as the opening starts: the message is brought in
    // from there, and the group's information follows.
    QCoro::Task<void> opening = openConversation(groupId);
    m_chat->showMessage(msgKey);
    co_await opening;
}

} // namespace quorix::chat

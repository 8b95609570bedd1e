#include "chat/MsgPageModel.h"

#include "chat/ChatLog.h"
#include "chat/ChatPageModel.h"
#include "chat/wire/ChatGroupInfoJson.h"
#include "chat/wire/ChatRequestParams.h"
#include "chat/wire/HistoryMessageJson.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace quorix::chat {

MsgPageModel::MsgPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                           SessionUserSource user, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_user(std::move(user))
    , m_list(new ConversationListModel(this))
    , m_filtered(new ConversationFilterModel(this))
{
    m_filtered->setSourceModel(m_list);
    connect(m_filtered, &ConversationFilterModel::searchTextChanged, this, &MsgPageModel::searchTextChanged);
}

bool MsgPageModel::displaysBefore(const store::MsgListModel &a, const store::MsgListModel &b)
{
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    if (a.isMuted != b.isMuted)
        return !a.isMuted;
    return a.lastMsgTime > b.lastMsgTime;
}

int MsgPageModel::unreadSum(const QList<std::shared_ptr<store::MsgListModel>> &rows)
{
    int sum = 0;
    for (const auto &row : rows)
        if (row->unReadNum != QLatin1String("0") && !row->isMuted)
            sum += row->unReadNum.toInt();
    return sum;
}

void MsgPageModel::updateMsgList()
{
    QList<std::shared_ptr<store::MsgListModel>> rows;
    try {
        rows = m_store->getUserMsgList();
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ updateMsgList 出错 " + QString::fromUtf8(e.what());
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return displaysBefore(*a, *b); });
    m_list->setRows(rows);
    qCDebug(lcChat) << "🔥 会话列表变化，刷新页面";
    updateUnReadNum();
}

void MsgPageModel::updateUnReadNum()
{
    QList<std::shared_ptr<store::MsgListModel>> rows;
    for (int i = 0; i < m_list->rowCount(); ++i)
        rows.append(m_list->row(i));
    const int sum = unreadSum(rows);
    if (sum != m_unreadTotal) {
        m_unreadTotal = sum;
        emit unreadTotalChanged();
    }
    if (m_hooks.updateMessageBadge)
        m_hooks.updateMessageBadge(sum);
}

void MsgPageModel::updateSearchText(const QString &text)
{
    m_filtered->setSearchText(text);
}

void MsgPageModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

std::shared_ptr<store::MsgListModel> MsgPageModel::templateOf(const ChatGroupInfoJson &info, qint64 owner) const
{
    auto t = std::make_shared<store::MsgListModel>();
    t->groupId = info.imGroup.groupId;
    t->lastMsgContent = info.imGroupMessageRef.lastMsgContent;
    t->lastMsgUserName = info.imGroupMessageRef.userName;
    t->groupName = info.imGroup.groupName;
    t->groupType = info.imGroup.groupType;
    t->memberCounts = info.imGroup.memberCounts;
    t->groupAvatar = info.imGroup.groupAvatar;
    t->lastMsgTime = TimeFormat::stringToTimestampMs(info.imGroupMessageRef.createTime);
    t->unReadNum = QString::number(info.groupUser.unReadNum);
    t->ownerId = owner;
    t->isPinned = info.groupUser.topFlag == 1;
    t->isMuted = info.groupUser.chatStatus == 1;
    t->createUser = info.groupUser.createUser;
    t->chatGroupStatus = info.imGroup.groupStatus != 0;
    t->msgListKey = t->groupId + QLatin1Char('_') + QString::number(owner);
    return t;
}

QCoro::Task<void> MsgPageModel::getMyChatGroupList()
{
    QPointer<MsgPageModel> self(this);
    setLoading(true);
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/getMyChatGroupList");
        const QVariantMap body = ChatGroupListParam{1, GroupPageSize}.toJson().toVariantMap();
        const QVariantMap reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        if (reply.value(QStringLiteral("result")).toBool()) {
            const std::optional<SessionUser> me = m_user ? m_user() : std::nullopt;
            if (!me)
                throw std::runtime_error("no user record is loaded");
            QList<ChatGroupInfoJson> groups;
            for (const QJsonValue &item : QJsonArray::fromVariantList(reply.value(QStringLiteral("data")).toList()))
                groups.append(ChatGroupInfoJson::fromJson(item.toObject()));
            for (const ChatGroupInfoJson &group : std::as_const(groups)) {
                if (group.groupUser.unReadNum == 0)
                    continue;
                // A bad time text throws here and ends the catch-up at this group.
                auto templ = templateOf(group, me->id);
                const QString groupId = templ->groupId;
                const qint64 count = group.groupUser.unReadNum;
                co_await getMessageListByChatGroupId(groupId, templ, count);
                if (!self)
                    co_return;
            }
        } else {
            m_toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("err"));
        }
        setLoading(false);
    } catch (const std::exception &e) {
        if (self)
            setLoading(false);
        qCWarning(lcChat).noquote() << "❌ getMyChatGroupList 出错 " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> MsgPageModel::getMessageListByChatGroupId(QString groupId, std::shared_ptr<store::MsgListModel> templ,
                                                            qint64 count)
{
    QPointer<MsgPageModel> self(this);
    try {
        const QString path = QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId");
        const QVariantMap body = MessageListParam{groupId, 1, count}.toJson().toVariantMap();
        const QVariantMap reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        if (!reply.value(QStringLiteral("result")).toBool()) {
            m_toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("err"));
            co_return;
        }
        const std::optional<SessionUser> me = m_user ? m_user() : std::nullopt;
        if (!me)
            throw std::runtime_error("no user record is loaded");
        const QString owner = QString::number(me->id);

        // Read the whole page before merging any of it, so a message with a bad time text
        // leaves the group as it was instead of half merged.
        QList<std::shared_ptr<store::ChatMsgModel>> messages;
        const QJsonArray data = QJsonArray::fromVariantList(reply.value(QStringLiteral("data")).toList());
        for (qsizetype i = data.size() - 1; i >= 0; --i) {
            const HistoryMessageJson h = HistoryMessageJson::fromJson(data.at(i).toObject());
            auto msg = std::make_shared<store::ChatMsgModel>();
            msg->msgId = h.id;
            msg->groupId = templ->groupId;
            msg->groupName = templ->groupName;
            msg->groupType = templ->groupType;
            msg->memberCounts = templ->memberCounts;
            msg->groupAvatar = templ->groupAvatar;
            msg->sendMsgUserId = h.userId;
            msg->userName = h.userName;
            msg->userAvatar = h.userAvatar;
            msg->mobile = h.mobile;
            msg->messageType = h.messageType;
            msg->contentType = h.contentType;
            msg->content = store::boxValueFromJson(h.content);
            msg->platFrom = h.platFrom;
            msg->timestamp = TimeFormat::stringToTimestampMs(h.createTime);
            msg->userId = me->id;
            msg->showTimeFlag = false;
            msg->msgKey = h.id + QLatin1Char('_') + owner;
            messages.append(msg);
        }
        for (const auto &msg : std::as_const(messages)) {
            if (msg->contentType == 7 && m_store->boxes().chatMsg->contains(msg->msgKey)) {
                // The cached envelope carries state this client updated (taken, expired).
                qCDebug(lcChat) << "🧧 不更新本地红包消息数据";
            } else {
                m_store->updateChatMsg(msg);
            }
            updateMsgList();
        }
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ getMessageListByChatGroupId 出错 " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> MsgPageModel::goChat(std::shared_ptr<store::MsgListModel> conversation)
{
    if (!conversation)
        co_return;
    QPointer<MsgPageModel> self(this);
    QString title = conversation->groupName;
    if (conversation->groupType == 1)
        title += QStringLiteral("(%1)").arg(conversation->memberCounts);
    try {
        m_store->updateUnReadNum(conversation->groupId);
        updateMsgList();
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ goChat 出错 " + QString::fromUtf8(e.what());
    }
    if (conversation->groupType == 3) {
        if (m_chat)
            m_chat->changeChatGroupId();
        if (m_hooks.setMenuKey)
            m_hooks.setMenuKey(QStringLiteral("notice"));
        QString noticeTitle = QStringLiteral("公告通知");
        if (auto *helper = LocalizationHelper::instance(); helper && helper->isInitialized())
            noticeTitle = helper->currentLocalization()->text(QStringLiteral("notification"));
        if (m_hooks.setChatTitle)
            m_hooks.setChatTitle(noticeTitle);
        co_return;
    }
    if (m_hooks.setMenuKey)
        m_hooks.setMenuKey(QStringLiteral("msg"));
    if (m_hooks.setChatTitle)
        m_hooks.setChatTitle(title);
    if (!m_chat)
        co_return;
    const QString groupId = conversation->groupId;
    co_await m_chat->updateChatGroupId(groupId);
    if (!self || !m_chat)
        co_return;
    m_chat->getChatMsgList();
}

void MsgPageModel::goChat(const QString &groupId)
{
    const int row = m_list->indexOf(groupId);
    if (row >= 0)
        goChat(m_list->row(row));
}

} // namespace quorix::chat

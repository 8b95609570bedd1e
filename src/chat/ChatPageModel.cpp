#include "chat/ChatPageModel.h"

#include "chat/ChatLog.h"
#include "chat/ClockDelay.h"
#include "chat/wire/ChatGroupInfoJson.h"
#include "chat/wire/ChatRequestParams.h"
#include "chat/wire/SendMsgParam.h"
#include "core/Clock.h"
#include "core/LoadingOverlayState.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"
#include "net/ApiService.h"
#include "net/FilePickerHelper.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonArray>
#include <QPointer>

namespace quorix::chat {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// A one-entry message body. (Built outside the coroutines: GCC 12 cannot compile a braced
// initializer list inside a coroutine body.)
QJsonObject bodyWith(const QString &key, const QString &value)
{
    QJsonObject body;
    body.insert(key, value);
    return body;
}

std::shared_ptr<store::ChatMsgModel> copyOf(const std::shared_ptr<store::ChatMsgModel> &msg)
{
    // The shown list keeps its own copies: the time separator flags are display state and
    // must not change the cached records behind the store's back.
    return std::make_shared<store::ChatMsgModel>(*msg);
}

} // namespace

ChatPageModel::ChatPageModel(ApiService *api, WebSocketManager *socket, store::LocalStoreManager *store,
                             ToastService *toast, LoadingOverlayState *overlay, FilePickerHelper *filePicker,
                             SessionUserSource user, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_socket(socket)
    , m_store(store)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_filePicker(filePicker)
    , m_user(std::move(user))
    , m_messages(new ChatMessageListModel(this))
{
    m_messages->setUserSource(m_user);
    connect(this, &ChatPageModel::sendDisabledChanged, this, &ChatPageModel::sendAllowedChanged);
    connect(this, &ChatPageModel::currentChatChanged, this, &ChatPageModel::sendAllowedChanged);
}

bool ChatPageModel::sendAllowed() const
{
    if (!m_sendDisabled)
        return true;
    const std::optional<SessionUser> me = user();
    return me && m_currentChat && m_currentChat->createUser == me->id;
}

QVariantMap ChatPageModel::currentChatMap() const
{
    if (!m_currentChat)
        return {};
    const auto &c = *m_currentChat;
    return {{QStringLiteral("groupId"), c.groupId},           {QStringLiteral("groupName"), c.groupName},
            {QStringLiteral("groupType"), c.groupType},       {QStringLiteral("memberCounts"), c.memberCounts},
            {QStringLiteral("groupAvatar"), c.groupAvatar},   {QStringLiteral("isPinned"), c.isPinned},
            {QStringLiteral("isMuted"), c.isMuted},           {QStringLiteral("createUser"), c.createUser},
            {QStringLiteral("chatGroupStatus"), c.chatGroupStatus}};
}

void ChatPageModel::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    emit inputTextChanged();
}

QStringList ChatPageModel::msgImgPaths() const
{
    QStringList paths;
    for (const auto &img : m_msgImgList)
        paths.append(img->fullPath);
    return paths;
}

QVariantList ChatPageModel::memberListVariant() const
{
    QVariantList list;
    for (const MemberItemJson &m : m_memberList)
        list.append(QVariantMap{{QStringLiteral("userId"), m.userId},
                                {QStringLiteral("userName"), m.userName},
                                {QStringLiteral("friendName"), m.friendName},
                                {QStringLiteral("userAvatar"), m.userAvatar}});
    return list;
}

void ChatPageModel::setChatGroupId(const QString &groupId)
{
    if (groupId == m_chatGroupId)
        return;
    m_chatGroupId = groupId;
    emit chatGroupIdChanged();
}

void ChatPageModel::setCurrentChat(std::shared_ptr<store::MsgListModel> chat)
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

QCoro::Task<void> ChatPageModel::updateChatGroupId(QString groupId)
{
    setChatGroupId(groupId);
    co_await updateChatGroupInfo();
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
    if (m_currentChat && m_currentChat->groupType == 1)
        getChatGroupMembers();
}

void ChatPageModel::changeChatGroupId()
{
    setChatGroupId(NoticeGroupId);
}

QCoro::Task<void> ChatPageModel::getChatGroupInfo()
{
    QPointer<ChatPageModel> self(this);
    const QString requested = m_chatGroupId;
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
        const QVariantMap body = GetChatGroupInfoParam{requested}.toJson().toVariantMap();
        const QVariantMap reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        if (!reply.value(QStringLiteral("result")).toBool()) {
            m_toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("err"));
            co_return;
        }
        const ChatGroupInfoJson info =
            ChatGroupInfoJson::fromJson(QJsonObject::fromVariantMap(reply.value(QStringLiteral("data")).toMap()));
        const std::optional<SessionUser> me = user();
        if (!me)
            throw std::runtime_error("no user record is loaded");

        auto row = std::make_shared<store::MsgListModel>();
        const auto &group = info.imGroup;
        row->groupName = group.groupType == 1 ? group.groupName
                         : (m_currentChat && m_currentChat->groupId == group.groupId) ? m_currentChat->groupName
                                                                                        : group.groupName;
        row->groupId = group.groupId;
        row->groupType = group.groupType;
        row->memberCounts = group.memberCounts;
        row->groupAvatar = group.groupAvatar;
        row->lastMsgContent = info.imGroupMessageRef.lastMsgContent;
        row->lastMsgUserName = info.imGroupMessageRef.userName;
        row->lastMsgTime = TimeFormat::stringToTimestampMs(info.imGroupMessageRef.createTime);
        row->unReadNum = QStringLiteral("0");
        row->ownerId = me->id;
        row->isPinned = info.groupUser.topFlag == 1;
        row->isMuted = info.groupUser.chatStatus == 1;
        row->createUser = info.groupUser.createUser;
        row->chatGroupStatus = group.groupStatus != 0;
        row->msgListKey = group.groupId + QLatin1Char('_') + QString::number(me->id);

        // Another chat may have been opened while the reply was on its way.
        if (requested != m_chatGroupId)
            co_return;
        m_friendUserId = group.friendUserId;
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
        const QVariantMap body = GetChatGroupInfoParam{requested}.toJson().toVariantMap();
        const QVariantMap reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        if (!reply.value(QStringLiteral("result")).toBool()) {
            m_toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("err"));
            co_return;
        }
        QList<MemberItemJson> members;
        for (const QJsonValue &item : QJsonArray::fromVariantList(reply.value(QStringLiteral("data")).toList()))
            members.append(MemberItemJson::fromJson(item.toObject()));
        if (requested != m_chatGroupId)
            co_return;
        m_memberList = members;
        qCDebug(lcChat) << "🔥 群组成员变化，刷新页面";
        emit memberListChanged();
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ getChatGroupInfoParam 出错 " + errorText(e);
    }
}

void ChatPageModel::getChatMsgList()
{
    m_currentPage = 0;
    QList<std::shared_ptr<store::ChatMsgModel>> page;
    for (const auto &msg : m_store->getChatMsgList(m_chatGroupId, 0))
        page.append(copyOf(msg));
    m_msgImgList = m_store->getChatMsgImgList(m_chatGroupId);
    emit msgImgListChanged();
    m_messages->reset(page);
    addNewImg(page);
    if (!page.isEmpty())
        setTimeFlag();
}

void ChatPageModel::loadMore()
{
    if (m_isLoadingMore || m_chatGroupId.isEmpty())
        return;
    m_isLoadingMore = true;
    QList<std::shared_ptr<store::ChatMsgModel>> older;
    for (const auto &msg : m_store->getChatMsgList(m_chatGroupId, m_currentPage + 1))
        older.append(copyOf(msg));
    if (!older.isEmpty()) {
        ++m_currentPage;
        addChatMsgList(older);
    }
    m_isLoadingMore = false;
}

void ChatPageModel::addChatMsgList(const QList<std::shared_ptr<store::ChatMsgModel>> &list)
{
    addNewImg(list);
    m_messages->append(list);
    setTimeFlag();
}

void ChatPageModel::addMessage(const std::shared_ptr<store::ChatMsgModel> &msg)
{
    if (!msg || msg->groupId != m_chatGroupId)
        return;
    m_messages->prepend(copyOf(msg));
}

void ChatPageModel::addNewImg(const QList<std::shared_ptr<store::ChatMsgModel>> &list)
{
    const std::optional<SessionUser> me = user();
    for (const auto &msg : list) {
        if (msg->contentType != 2)
            continue;
        const bool known = std::any_of(m_msgImgList.cbegin(), m_msgImgList.cend(),
                                       [&](const auto &img) { return img->msgKey == msg->msgKey; });
        if (known)
            continue;
        auto img = std::make_shared<store::MsgImgModel>();
        img->groupId = m_chatGroupId;
        img->msgKey = msg->msgKey;
        img->ownerId = me ? me->id : 0;
        img->fullPath = msg->content.member(u"fullPath").toString();
        img->timestamp = msg->timestamp;
        try {
            m_store->saveNewMsgImg(img);
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ saveNewMsgImg 出错 " + errorText(e);
        }
    }
    updateMsgImgList();
}

void ChatPageModel::updateMsgImgList()
{
    m_msgImgList = m_store->getChatMsgImgList(m_chatGroupId);
    emit msgImgListChanged();
}

void ChatPageModel::setTimeFlag()
{
    const auto &shown = m_messages->messages();
    std::optional<qint64> last;
    QList<int> changed;
    for (int i = int(shown.size()) - 1; i >= 0; --i) {
        auto &msg = *shown.at(i);
        const bool flag = !last || msg.timestamp - *last > 600'000;
        if (flag)
            last = msg.timestamp;
        if (msg.showTimeFlag != flag) {
            msg.showTimeFlag = flag;
            changed.append(i);
        }
    }
    m_messages->flagsChanged(changed);
}

QCoro::Task<bool> ChatPageModel::sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group)
{
    const std::optional<SessionUser> me = user();
    if (!me) {
        qCWarning(lcChat) << "⚠️ sendMsg: 当前没有已加载的用户";
        co_return false;
    }
    if (m_currentChat && m_currentChat->groupType == 1) {
        const bool member = std::any_of(m_memberList.cbegin(), m_memberList.cend(),
                                        [&](const MemberItemJson &m) { return m.userId == me->id; });
        if (!member)
            co_return false;
    }
    if (m_sendDisabled && (!m_currentChat || m_currentChat->createUser != me->id))
        co_return false;

    SendMsgParam p;
    const qint64 now = Clock::instance()->nowMs();
    p.id = m_ids.next(now);
    p.chatGroupId = group.groupId.value_or(m_chatGroupId);
    p.userId = me->id;
    p.meFlag = true;
    p.userName = me->userName;
    p.userAvatar = me->avatar;
    p.mobile = me->mobile;
    p.messageType = messageType;
    p.contentType = contentType;
    p.content = content;
    p.timestamp = now;
    p.platFrom = 1;
    p.showTimeFlag = false;
    p.groupName = group.groupName.value_or(m_currentChat ? m_currentChat->groupName : QString());
    p.groupType = group.groupType.value_or(m_currentChat ? m_currentChat->groupType : 1);
    p.memberCounts = group.memberCounts.value_or(m_currentChat ? m_currentChat->memberCounts : 0);
    p.groupAvatar = group.groupAvatar.value_or(m_currentChat ? m_currentChat->groupAvatar : QString());

    QPointer<ChatPageModel> self(this);
    const QJsonObject frame = p.toJson();
    const QString code = QStringLiteral("Chatting");
    const bool sent = co_await m_socket->sendMessage(frame, code);
    if (!self)
        co_return sent;
    if (sent)
        setInputText(QString());
    else
        m_toast->showToast(QStringLiteral("发送失败，稍后再试"), QStringLiteral("err"));
    co_return sent;
}

void ChatPageModel::sendTextMsg()
{
    sendText();
}

QCoro::Task<bool> ChatPageModel::sendText()
{
    if (m_inputText.isEmpty())
        co_return false;
    const QJsonObject body = bodyWith(QStringLiteral("text"), m_inputText);
    const bool sent = co_await sendMsg(1, 1, body);
    co_return sent;
}

void ChatPageModel::selectSingleImage()
{
    sendImages();
}

QCoro::Task<void> ChatPageModel::sendImages()
{
    QPointer<ChatPageModel> self(this);
    QStringList paths;
    try {
        const QString dir = QStringLiteral("chattingFiles");
        paths = co_await m_filePicker->pickFiles(dir, true);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ selectSingleImage 出错 " + errorText(e);
        co_return;
    }
    if (self)
        co_await sendImagePaths(paths);
}

QCoro::Task<void> ChatPageModel::sendImagePaths(QStringList paths)
{
    if (paths.isEmpty())
        co_return;
    QPointer<ChatPageModel> self(this);
    m_overlay->show();
    try {
        // An empty address (a failed upload) is sent as well, as the picker reported it.
        for (const QString &path : std::as_const(paths)) {
            co_await ClockDelay::wait(ImageGapMs);
            if (!self)
                co_return;
            const QJsonObject body = bodyWith(QStringLiteral("fullPath"), path);
            co_await sendMsg(1, 2, body);
            if (!self)
                co_return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ selectSingleImage 出错 " + errorText(e);
    }
    if (self)
        m_overlay->hide();
}

void ChatPageModel::enlargeImg(const QString &msgKey)
{
    int index = -1;
    for (int i = 0; i < m_msgImgList.size(); ++i)
        if (m_msgImgList.at(i)->msgKey == msgKey) {
            index = i;
            break;
        }
    m_imgIndex = index;
    emit imgIndexChanged();
}

void ChatPageModel::updateImgIndex(int index)
{
    if (index < 0 || index >= m_msgImgList.size() || index == m_imgIndex)
        return;
    m_imgIndex = index;
    emit imgIndexChanged();
}

void ChatPageModel::updateChatGroupStatus(bool disabled)
{
    if (m_currentChat)
        m_currentChat->chatGroupStatus = disabled; // in memory only, as the server holds the truth
    setSendDisabled(disabled);
    emit currentChatChanged();
}

QCoro::Task<void> ChatPageModel::createSingleChat(QString friendName, qint64 friendId, qint64 userId)
{
    QPointer<ChatPageModel> self(this);
    m_overlay->show();
    try {
        const QString path = QStringLiteral("/corvale/imChatGroup/createSingleChat");
        const QVariantMap body = CreateSingleChatParam{friendName, friendId, userId}.toJson().toVariantMap();
        const QVariantMap reply = co_await m_api->post(path, body);
        if (!self)
            co_return;
        m_overlay->hide();
        if (!reply.value(QStringLiteral("result")).toBool()) {
            m_toast->showToast(reply.value(QStringLiteral("message")).toString(), QStringLiteral("err"));
            co_return;
        }
        const QString groupId = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("groupId")).toString();
        co_await updateChatGroupId(groupId);
        if (!self)
            co_return;
        m_store->createSingleChat(m_chatGroupId, friendId);
        co_await updateChatGroupInfo();
    } catch (const std::exception &e) {
        if (self)
            m_overlay->hide();
        qCWarning(lcChat).noquote() << "❌ createSingleChat 出错 " + errorText(e);
    }
}

void ChatPageModel::goFriendInfo(qint64 userId)
{
    const std::optional<SessionUser> me = user();
    if (!me || userId == me->id)
        return;
    const auto contact = m_store->getContactsInfoId(userId);
    if (!contact || !m_hooks.openFriendProfile)
        return;
    m_hooks.openFriendProfile(contact->mobile);
}

void ChatPageModel::sendFriendApply()
{
    if (m_friendUserId && m_hooks.openFriendApply)
        m_hooks.openFriendApply(*m_friendUserId);
}

} // namespace quorix::chat

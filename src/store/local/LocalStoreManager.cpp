#include "LocalStoreManager.h"

#include "CacheIndex.h"
#include "CacheScan.h"

#include "store/records/JsonValues.h"

#include <QStandardPaths>
#include <algorithm>

namespace quorix::store {

namespace {

constexpr int kChatPageSize = 20;
constexpr int kMomentPageSize = 10;
constexpr int kNoticePageSize = 10;

QString ownerKey(const QString &id, qint64 owner) { return id + QLatin1Char('_') + QString::number(owner); }

// Server lists send numbers sometimes as digit strings; both read as integers.
qint64 intOf(const QJsonObject &o, const char *name) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString())
        return v.toString().trimmed().toLongLong();
    return v.toInteger();
}

QString textOf(const QJsonObject &o, const char *name) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isDouble())
        return QString::number(v.toInteger());
    return v.toString();
}

bool boolOf(const QJsonObject &o, const char *name) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isDouble())
        return v.toInteger() != 0;
    return v.toBool();
}

} // namespace

LocalStoreManager::LocalStoreManager(std::function<QString()> userIdSetting, QObject *parent)
    : QObject(parent), m_userIdSetting(std::move(userIdSetting)) {}

LocalStoreManager::~LocalStoreManager() {
    m_lookup.reset(); // its listeners go before the boxes close
}

QString LocalStoreManager::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void LocalStoreManager::init(const QString &directory, Lookup lookup) {
    m_store.init(directory.isEmpty() ? defaultDirectory() : directory);
    registerRecordCodecs(m_store.codecs());
    m_boxes.msgList = m_store.openBox(kMsgListBox);
    m_boxes.chatMsg = m_store.openBox(kChatMsgBox);
    m_boxes.contacts = m_store.openBox(kContactsBox);
    m_boxes.callRecord = m_store.openBox(kCallRecordBox);
    m_boxes.msgImg = m_store.openBox(kMsgImgBox);
    m_boxes.moment = m_store.openBox(kMomentBox);
    m_boxes.systemNotice = m_store.openBox(kSystemNoticeBox);
    if (lookup == Lookup::Indexed)
        m_lookup = std::make_unique<CacheIndex>(m_boxes);
    else
        m_lookup = std::make_unique<CacheScan>(m_boxes);
}

qint64 LocalStoreManager::getCurrentUserId() const {
    const QString text = m_userIdSetting ? m_userIdSetting().trimmed() : QString();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

template <class T>
QList<std::shared_ptr<T>> LocalStoreManager::load(const Box *box, const std::vector<BoxKey> &keys) const {
    QList<std::shared_ptr<T>> out;
    out.reserve(qsizetype(keys.size()));
    for (const BoxKey &key : keys)
        if (auto record = std::dynamic_pointer_cast<T>(box->get(key).toRecord()))
            out.append(record);
    return out;
}

template <class T>
std::shared_ptr<T> LocalStoreManager::loadOne(const Box *box, const std::optional<BoxKey> &key) const {
    return key ? std::dynamic_pointer_cast<T>(box->get(*key).toRecord()) : nullptr;
}

QString LocalStoreManager::menuKey() const { return m_hooks.menuKey ? m_hooks.menuKey() : QString(); }

void LocalStoreManager::call(const std::function<void()> &hook) const {
    if (hook)
        hook();
}

// ---- conversations ---------------------------------------------------------------------

QList<std::shared_ptr<MsgListModel>> LocalStoreManager::getUserMsgList() const {
    return load<MsgListModel>(m_boxes.msgList, m_lookup->conversations(getCurrentUserId()));
}

std::shared_ptr<MsgListModel> LocalStoreManager::getMessage(const QString &groupId) const {
    return loadOne<MsgListModel>(m_boxes.msgList, m_lookup->conversation(getCurrentUserId(), groupId));
}

void LocalStoreManager::updateMsg(const std::shared_ptr<MsgListModel> &msg) {
    const qint64 owner = getCurrentUserId();
    auto row = loadOne<MsgListModel>(m_boxes.msgList, m_lookup->conversation(owner, msg->groupId));
    if (!row) {
        if (msg->ownerId == owner)
            m_boxes.msgList->put(msg->msgListKey, BoxValue(msg));
        return;
    }
    if (row == msg) {
        row->save();
        return;
    }
    row->lastMsgContent = msg->lastMsgContent;
    row->lastMsgTime = msg->lastMsgTime;
    row->unReadNum = msg->unReadNum;
    row->lastMsgUserName = msg->lastMsgUserName;
    row->groupName = msg->groupName;
    row->groupType = msg->groupType;
    row->memberCounts = msg->memberCounts;
    row->groupAvatar = msg->groupAvatar;
    row->createUser = msg->createUser;
    row->chatGroupStatus = msg->chatGroupStatus;
    row->save();
}

void LocalStoreManager::updateUnReadNum(const QString &groupId) {
    auto row = getMessage(groupId);
    if (!row)
        return;
    row->unReadNum = QStringLiteral("0");
    row->save();
    call(m_hooks.refreshUnreadBadge);
    call(m_hooks.redrawConversationList);
}

void LocalStoreManager::changeMsgSet(const QString &groupId, std::optional<bool> isMuted, std::optional<bool> isPinned) {
    auto row = getMessage(groupId);
    if (!row)
        return;
    if (isPinned)
        row->isPinned = *isPinned;
    if (isMuted)
        row->isMuted = *isMuted;
    row->save();
    call(m_hooks.redrawConversationList);
}

void LocalStoreManager::createSingleChat(const QString &groupId, qint64 friendId) {
    const qint64 owner = getCurrentUserId();
    auto contact = loadOne<ContactsModel>(m_boxes.contacts, m_lookup->contactByFriendId(owner, friendId));
    if (!contact)
        return;
    contact->chatGroupId = groupId;
    contact->save();
    auto row = std::make_shared<MsgListModel>();
    row->groupId = groupId;
    row->groupName = contact->friendName;
    row->groupType = 0;
    row->memberCounts = 2;
    row->lastMsgTime = 0;
    row->unReadNum = QStringLiteral("0");
    row->ownerId = owner;
    row->createUser = 0;
    row->msgListKey = ownerKey(groupId, owner);
    updateMsg(row);
}

void LocalStoreManager::deleteMessage(const QString &groupId) {
    const QString key = ownerKey(groupId, getCurrentUserId());
    if (!m_boxes.msgList->contains(key))
        return;
    m_boxes.msgList->remove(key);
    deleteMessagesByGroupId(groupId);
    deleteMsgImgGroupId(groupId);
}

void LocalStoreManager::deleteMessagesByGroupId(const QString &groupId) {
    for (const BoxKey &key : m_lookup->messages(getCurrentUserId(), groupId))
        m_boxes.chatMsg->remove(key);
}

void LocalStoreManager::clearAllMessages() {
    const qint64 owner = getCurrentUserId();
    for (const BoxKey &key : m_lookup->conversations(owner))
        m_boxes.msgList->remove(key);
    for (const BoxKey &key : m_lookup->messagesOfOwner(owner))
        m_boxes.chatMsg->remove(key);
    for (const BoxKey &key : m_lookup->imagesOfOwner(owner))
        m_boxes.msgImg->remove(key);
    call(m_hooks.redrawConversationList);
}

// ---- messages ------------------------------------------------------------------------------

void LocalStoreManager::updateChatMsg(const std::shared_ptr<ChatMsgModel> &msg) {
    const qint64 owner = getCurrentUserId();

    // 1. The sender's name as the owner knows the contact.
    if (auto contact = loadOne<ContactsModel>(m_boxes.contacts, m_lookup->contactByFriendId(owner, msg->sendMsgUserId))) {
        if (!contact->friendName.isEmpty() && contact->friendName != contact->realName)
            msg->userName = contact->friendName;
        else if (!contact->userName.isEmpty())
            msg->userName = contact->userName;
        else
            msg->userName = contact->realName;
    }

    // 2. A message already stored only gets its body replaced (a red envelope's new state).
    if (auto stored = std::dynamic_pointer_cast<ChatMsgModel>(m_boxes.chatMsg->get(msg->msgKey).toRecord())) {
        stored->content = msg->content;
        stored->save();
    } else {
        // 3. Store it.
        m_boxes.chatMsg->put(msg->msgKey, BoxValue(msg));

        // 4. Images go to the chat's image list.
        if (msg->contentType == 2) {
            auto img = std::make_shared<MsgImgModel>();
            img->groupId = msg->groupId;
            img->msgKey = msg->msgKey;
            img->ownerId = owner;
            img->fullPath = msg->content.member(u"fullPath").toString();
            img->timestamp = msg->timestamp;
            m_boxes.msgImg->put(img->msgKey, BoxValue(img));
            if (m_hooks.openChatGroupId && m_hooks.openChatGroupId() == std::optional(msg->groupId))
                call(m_hooks.reloadOpenChatImages);
        }

        // 5. The conversation row: found and written with nothing in between.
        const bool fromMe = msg->sendMsgUserId == owner;
        const std::optional<QString> open = m_hooks.openChatGroupId ? m_hooks.openChatGroupId() : std::nullopt;
        const bool read = menuKey() == QLatin1String("msg") && (open == std::optional(msg->groupId) || fromMe);
        const QString preview = msg->contentType == 2 ? QStringLiteral("[图片]") : msg->content.member(u"text").toString();
        const QString sender = fromMe ? QStringLiteral("我") : msg->userName;
        const QString title = (msg->groupType != 0 || fromMe) ? msg->groupName : msg->userName;

        auto row = loadOne<MsgListModel>(m_boxes.msgList, m_lookup->conversation(owner, msg->groupId));
        if (!row) {
            row = std::make_shared<MsgListModel>();
            row->groupId = msg->groupId;
            row->lastMsgContent = preview;
            row->lastMsgUserName = sender;
            row->groupName = title;
            row->groupType = msg->groupType;
            row->memberCounts = msg->memberCounts;
            row->groupAvatar = (msg->groupType != 0 || fromMe) ? msg->groupAvatar : msg->userAvatar;
            row->lastMsgTime = msg->timestamp;
            row->unReadNum = read ? QStringLiteral("0") : QStringLiteral("1");
            row->ownerId = owner;
            row->createUser = 0;
            row->msgListKey = ownerKey(msg->groupId, owner);
            m_boxes.msgList->put(row->msgListKey, BoxValue(row));
        } else {
            row->lastMsgContent = preview;
            row->lastMsgTime = msg->timestamp;
            row->lastMsgUserName = sender;
            row->groupName = title;
            if (!read)
                row->unReadNum = QString::number(row->unReadNum.toLongLong() + 1);
            row->save();
        }

        // 6. Calls leave a call record.
        if (msg->contentType == 3 || msg->contentType == 4) {
            auto record = std::make_shared<CallRecordModel>();
            record->msgId = msg->msgId;
            record->callType = msg->contentType;
            record->callStatus = 4;
            record->duration = BoxValue(0);
            record->timestamp = msg->timestamp;
            record->ownerId = owner;
            record->groupId = msg->groupId;
            record->isOutgoing = fromMe;
            record->peerName = fromMe ? msg->groupName : msg->userName;
            record->peerAvatar = fromMe ? msg->groupAvatar : msg->userAvatar;
            record->recordKey = ownerKey(msg->msgId, owner);
            m_boxes.callRecord->put(record->recordKey, BoxValue(record));
        }
    }

    // 7. The list and the badge follow.
    call(m_hooks.refreshUnreadBadge);
    call(m_hooks.reloadConversationList);
}

QList<std::shared_ptr<ChatMsgModel>> LocalStoreManager::getChatMsgList(const QString &groupId, int page) const {
    return load<ChatMsgModel>(m_boxes.chatMsg,
                              m_lookup->messagePage(getCurrentUserId(), groupId, page * kChatPageSize, kChatPageSize));
}

std::shared_ptr<ChatMsgModel> LocalStoreManager::getChatMsgItem(const QString &tradeCode) const {
    return loadOne<ChatMsgModel>(m_boxes.chatMsg, m_lookup->sentTrade(getCurrentUserId(), tradeCode));
}

// ---- chat images ---------------------------------------------------------------------------

void LocalStoreManager::saveNewMsgImg(const std::shared_ptr<MsgImgModel> &img) {
    m_boxes.msgImg->put(img->msgKey, BoxValue(img));
}

QList<std::shared_ptr<MsgImgModel>> LocalStoreManager::getChatMsgImgList(const QString &groupId) const {
    auto images = load<MsgImgModel>(m_boxes.msgImg, m_lookup->images(getCurrentUserId(), groupId));
    std::stable_sort(images.begin(), images.end(), [](const auto &a, const auto &b) { return a->timestamp < b->timestamp; });
    return images;
}

void LocalStoreManager::deleteMsgImgGroupId(const QString &groupId) {
    for (const BoxKey &key : m_lookup->images(getCurrentUserId(), groupId))
        m_boxes.msgImg->remove(key);
}

// ---- contacts ------------------------------------------------------------------------------

QList<std::shared_ptr<ContactsModel>> LocalStoreManager::getContactsList() const {
    return load<ContactsModel>(m_boxes.contacts, m_lookup->contacts(getCurrentUserId()));
}

std::shared_ptr<ContactsModel> LocalStoreManager::getContactsInfo(const QString &mobile) const {
    return loadOne<ContactsModel>(m_boxes.contacts, m_lookup->contactByMobile(getCurrentUserId(), mobile));
}

std::shared_ptr<ContactsModel> LocalStoreManager::getContactsInfoId(qint64 friendId) const {
    return loadOne<ContactsModel>(m_boxes.contacts, m_lookup->contactByFriendId(getCurrentUserId(), friendId));
}

void LocalStoreManager::updateContactsList(const QJsonObject &item, const QString &firstLetter) {
    const qint64 owner = getCurrentUserId();
    const qint64 friendId = intOf(item, "friendId");
    if (auto contact = getContactsInfoId(friendId)) {
        contact->friendName = textOf(item, "friendName");
        contact->userName = textOf(item, "userName");
        contact->updateTime = textOf(item, "updateTime");
        contact->mobile = textOf(item, "friendMobile");
        contact->avatar = textOf(item, "headImg");
        contact->firstLetter = firstLetter;
        contact->isFriend = true;
        contact->save();
        return;
    }
    auto contact = std::make_shared<ContactsModel>();
    contact->chatNumber = textOf(item, "chatNumber");
    contact->mobile = textOf(item, "friendMobile");
    contact->friendName = textOf(item, "friendName");
    contact->updateTime = textOf(item, "updateTime");
    contact->firstLetter = firstLetter;
    contact->friendId = friendId;
    contact->ownerId = owner;
    contact->avatar = textOf(item, "headImg");
    contact->isFriend = true;
    contact->userName = textOf(item, "userName");
    contact->realName = textOf(item, "realName");
    contact->id = intOf(item, "id");
    contact->banDel = intOf(item, "banDel");
    contact->systemUser = intOf(item, "systemUser");
    m_boxes.contacts->put(BoxKey(quint32(contact->id)), BoxValue(contact));
}

void LocalStoreManager::updateContactsInfo(const QJsonObject &user) {
    const qint64 owner = getCurrentUserId();
    const qint64 id = intOf(user, "id");
    if (auto contact = getContactsInfoId(id)) {
        contact->userName = textOf(user, "userName");
        contact->avatar = textOf(user, "avatar");
        contact->save();
        return;
    }
    auto contact = std::make_shared<ContactsModel>();
    contact->avatar = textOf(user, "avatar");
    contact->chatNumber = textOf(user, "chatNumber");
    contact->mobile = textOf(user, "mobile");
    contact->isFriend = boolOf(user, "isFriend");
    contact->realName = textOf(user, "realName");
    contact->remark = textOf(user, "remark");
    contact->signature = textOf(user, "signature");
    contact->userName = textOf(user, "userName");
    contact->friendId = id;
    contact->id = id;
    contact->ownerId = owner;
    m_boxes.contacts->put(BoxKey(quint32(id)), BoxValue(contact));
}

void LocalStoreManager::deleteFriend(qint64 friendId) {
    if (auto key = m_lookup->contactByFriendId(getCurrentUserId(), friendId))
        m_boxes.contacts->remove(*key);
}

void LocalStoreManager::clearAllFriend() {
    for (const BoxKey &key : m_lookup->contacts(getCurrentUserId()))
        m_boxes.contacts->remove(key);
}

// ---- moments -------------------------------------------------------------------------------

void LocalStoreManager::saveNewMoment(const std::shared_ptr<MomentModel> &moment) {
    m_boxes.moment->put(moment->circleKey, BoxValue(moment));
}

void LocalStoreManager::updateMomentItem(const QString &circleKey,
                                         std::optional<QList<std::shared_ptr<PraiseJsonModel>>> praise,
                                         std::optional<bool> isPraise, const std::shared_ptr<CommentJsonModel> &comment) {
    auto moment = std::dynamic_pointer_cast<MomentModel>(m_boxes.moment->get(circleKey).toRecord());
    if (!moment)
        return;
    if (praise)
        moment->praise = *praise;
    if (isPraise)
        moment->isPraise = *isPraise;
    if (comment) {
        auto comments = moment->comment;
        comments.append(comment);
        moment->comment = comments;
    }
    moment->save();
    const QString route = m_hooks.currentRoute ? m_hooks.currentRoute().section(QLatin1Char('?'), 0, 0) : QString();
    if (route == QLatin1String("/momentList") && m_hooks.userMomentChanged)
        m_hooks.userMomentChanged(moment);
    if (m_hooks.momentChanged)
        m_hooks.momentChanged(moment);
}

QList<std::shared_ptr<MomentModel>> LocalStoreManager::getMomentList(int page) const {
    return load<MomentModel>(m_boxes.moment, m_lookup->momentPage(getCurrentUserId(), std::nullopt,
                                                                  page * kMomentPageSize, kMomentPageSize));
}

QList<std::shared_ptr<MomentModel>> LocalStoreManager::getIdMomentList(qint64 userId, int page) const {
    return load<MomentModel>(m_boxes.moment,
                             m_lookup->momentPage(getCurrentUserId(), userId, page * kMomentPageSize, kMomentPageSize));
}

void LocalStoreManager::deleteMoment(const QString &circleKey) { m_boxes.moment->remove(circleKey); }

void LocalStoreManager::deleteAllMoment() { m_boxes.moment->clear(); }

void LocalStoreManager::deleteIdAllMoment(qint64 userId) {
    for (const BoxKey &key : m_lookup->moments(getCurrentUserId(), userId))
        m_boxes.moment->remove(key);
}

// ---- call records --------------------------------------------------------------------------

void LocalStoreManager::addCallRecord(const std::shared_ptr<CallRecordModel> &record) {
    m_boxes.callRecord->put(record->recordKey, BoxValue(record));
}

QList<std::shared_ptr<CallRecordModel>> LocalStoreManager::getCallRecordList() const {
    return load<CallRecordModel>(m_boxes.callRecord, m_lookup->callRecords(getCurrentUserId()));
}

void LocalStoreManager::updateCallRecord(qint64 status, std::optional<BoxValue> duration) {
    auto record = loadOne<CallRecordModel>(m_boxes.callRecord, m_lookup->lastCallRecord(getCurrentUserId()));
    if (!record)
        return;
    record->callStatus = status;
    if (duration)
        record->duration = *duration;
    m_boxes.callRecord->put(record->recordKey, BoxValue(record));
}

void LocalStoreManager::clearAllCallRecord() {
    for (const BoxKey &key : m_lookup->callRecords(getCurrentUserId()))
        m_boxes.callRecord->remove(key);
}

// ---- system notices ------------------------------------------------------------------------

void LocalStoreManager::saveSystemNotice(const std::shared_ptr<SystemNoticeModel> &notice) {
    const qint64 owner = getCurrentUserId();
    m_boxes.systemNotice->put(notice->noticeKey, BoxValue(notice));

    auto row = std::make_shared<MsgListModel>();
    row->groupId = QStringLiteral("SystemNotice");
    row->lastMsgContent = notice->noticeTitle;
    row->groupName = m_hooks.noticeConversationTitle ? m_hooks.noticeConversationTitle() : QStringLiteral("公告通知");
    row->groupType = 3;
    row->memberCounts = 0;
    row->lastMsgTime = notice->createTime;
    row->unReadNum = QStringLiteral("0");
    row->ownerId = owner;
    row->createUser = 0;
    row->msgListKey = QStringLiteral("SystemNotice_") + QString::number(owner);
    const bool showingNotices = menuKey() == QLatin1String("notice");
    if (auto existing = getMessage(row->groupId); existing && !showingNotices)
        row->unReadNum = QString::number(existing->unReadNum.toLongLong() + 1);
    updateMsg(row);
    call(m_hooks.reloadConversationList);

    if (showingNotices && m_hooks.noticesChanged)
        m_hooks.noticesChanged(getSystemNotice(0));
}

QList<std::shared_ptr<SystemNoticeModel>> LocalStoreManager::getSystemNotice(int page) const {
    auto notices = load<SystemNoticeModel>(m_boxes.systemNotice, m_lookup->notices(getCurrentUserId()));
    std::stable_sort(notices.begin(), notices.end(),
                     [](const auto &a, const auto &b) { return a->updateTime < b->updateTime; });
    std::reverse(notices.begin(), notices.end());
    return notices.mid(qsizetype(page) * kNoticePageSize, kNoticePageSize);
}

} // namespace quorix::store

#include "CacheIndex.h"

#include "store/records/Records.h"

#include <limits>

namespace quorix::store {

namespace {

template <class T> std::shared_ptr<T> recordOf(const BoxValue *value) {
    return value ? std::dynamic_pointer_cast<T>(value->toRecord()) : nullptr;
}

std::vector<BoxKey> toVector(const std::set<BoxKey> &keys) {
    return {keys.begin(), keys.end()};
}

std::optional<BoxKey> firstOf(const std::set<BoxKey> &keys) {
    if (keys.empty())
        return std::nullopt;
    return *keys.begin();
}

std::vector<BoxKey> newestPage(const std::set<BoxKey> &keys, int skip, int take) {
    std::vector<BoxKey> out;
    if (skip < 0 || take <= 0 || size_t(skip) >= keys.size())
        return out;
    auto it = keys.rbegin();
    std::advance(it, skip);
    for (; it != keys.rend() && out.size() < size_t(take); ++it)
        out.push_back(*it);
    return out;
}

// Keys of every group of one owner, merged into key order.
template <class Sets> std::vector<BoxKey> ownerKeys(const Sets &sets, qint64 owner) {
    std::vector<BoxKey> out;
    sets.forRange({owner, QString()}, {owner + 1, QString()},
                  [&](const std::set<BoxKey> &keys) { out.insert(out.end(), keys.begin(), keys.end()); });
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

CacheIndex::CacheIndex(CacheBoxes boxes) : m_boxes(boxes) {
    watch(m_boxes.msgList, &CacheIndex::fileMsgList);
    watch(m_boxes.chatMsg, &CacheIndex::fileChatMsg);
    watch(m_boxes.contacts, &CacheIndex::fileContact);
    watch(m_boxes.callRecord, &CacheIndex::fileCallRecord);
    watch(m_boxes.msgImg, &CacheIndex::fileMsgImg);
    watch(m_boxes.moment, &CacheIndex::fileMoment);
    watch(m_boxes.systemNotice, &CacheIndex::fileNotice);
}

CacheIndex::~CacheIndex() {
    for (auto [box, id] : m_listeners)
        box->removeListener(id);
}

void CacheIndex::watch(Box *box, void (CacheIndex::*file)(const BoxKey &, const BoxValue *)) {
    for (const auto &[key, entry] : box->entries())
        (this->*file)(key, &entry.value);
    const int id = box->addListener([this, file](const BoxKey &key, const BoxValue *, const BoxValue *after) {
        (this->*file)(key, after);
    });
    m_listeners.emplace_back(box, id);
}

void CacheIndex::fileMsgList(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<MsgListModel>(value);
    m_rowsByOwner.assign(key, m ? std::optional(m->ownerId) : std::nullopt);
    m_rowsByGroup.assign(key, m ? std::optional(OwnerGroup(m->ownerId, m->groupId)) : std::nullopt);
}

void CacheIndex::fileChatMsg(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<ChatMsgModel>(value);
    m_msgsByGroup.assign(key, m ? std::optional(OwnerGroup(m->userId, m->groupId)) : std::nullopt);
    std::optional<OwnerGroup> trade;
    if (m && m->sendMsgUserId == m->userId) {
        const QString code = tradeCodeOf(m->content);
        if (!code.isEmpty())
            trade = OwnerGroup(m->userId, code);
    }
    m_msgsByTrade.assign(key, trade);
}

void CacheIndex::fileContact(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<ContactsModel>(value);
    m_contactsByOwner.assign(key, m ? std::optional(m->ownerId) : std::nullopt);
    m_contactsByFriend.assign(key, m ? std::optional(OwnerId(m->ownerId, m->friendId)) : std::nullopt);
    m_contactsByMobile.assign(key, m ? std::optional(OwnerGroup(m->ownerId, m->mobile)) : std::nullopt);
}

void CacheIndex::fileCallRecord(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<CallRecordModel>(value);
    m_callsByOwner.assign(key, m ? std::optional(m->ownerId) : std::nullopt);
}

void CacheIndex::fileMsgImg(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<MsgImgModel>(value);
    m_imgsByGroup.assign(key, m ? std::optional(OwnerGroup(m->ownerId, m->groupId)) : std::nullopt);
}

void CacheIndex::fileMoment(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<MomentModel>(value);
    m_momentsByOwner.assign(key, m ? std::optional(m->belongId) : std::nullopt);
    m_momentsByAuthor.assign(key, m ? std::optional(OwnerId(m->belongId, m->userId)) : std::nullopt);
}

void CacheIndex::fileNotice(const BoxKey &key, const BoxValue *value) {
    auto m = recordOf<SystemNoticeModel>(value);
    m_noticesByOwner.assign(key, m ? std::optional(m->ownerId) : std::nullopt);
}

std::vector<BoxKey> CacheIndex::conversations(qint64 owner) const {
    return toVector(m_rowsByOwner.keys(owner));
}

std::optional<BoxKey> CacheIndex::conversation(qint64 owner, const QString &groupId) const {
    return firstOf(m_rowsByGroup.keys({owner, groupId}));
}

std::vector<BoxKey> CacheIndex::messages(qint64 owner, const QString &groupId) const {
    return toVector(m_msgsByGroup.keys({owner, groupId}));
}

std::vector<BoxKey> CacheIndex::messagePage(qint64 owner, const QString &groupId, int skip, int take) const {
    return newestPage(m_msgsByGroup.keys({owner, groupId}), skip, take);
}

std::vector<BoxKey> CacheIndex::messagesOfOwner(qint64 owner) const {
    return ownerKeys(m_msgsByGroup, owner);
}

std::optional<BoxKey> CacheIndex::sentTrade(qint64 owner, const QString &tradeCode) const {
    if (tradeCode.isEmpty())
        return std::nullopt;
    return firstOf(m_msgsByTrade.keys({owner, tradeCode}));
}

std::vector<BoxKey> CacheIndex::images(qint64 owner, const QString &groupId) const {
    return toVector(m_imgsByGroup.keys({owner, groupId}));
}

std::vector<BoxKey> CacheIndex::imagesOfOwner(qint64 owner) const {
    return ownerKeys(m_imgsByGroup, owner);
}

std::vector<BoxKey> CacheIndex::contacts(qint64 owner) const {
    return toVector(m_contactsByOwner.keys(owner));
}

std::optional<BoxKey> CacheIndex::contactByFriendId(qint64 owner, qint64 friendId) const {
    return firstOf(m_contactsByFriend.keys({owner, friendId}));
}

std::optional<BoxKey> CacheIndex::contactByMobile(qint64 owner, const QString &mobile) const {
    return firstOf(m_contactsByMobile.keys({owner, mobile}));
}

std::vector<BoxKey> CacheIndex::momentPage(qint64 owner, std::optional<qint64> author, int skip,
                                           int take) const {
    return author ? newestPage(m_momentsByAuthor.keys({owner, *author}), skip, take)
                  : newestPage(m_momentsByOwner.keys(owner), skip, take);
}

std::vector<BoxKey> CacheIndex::moments(qint64 owner, qint64 author) const {
    return toVector(m_momentsByAuthor.keys({owner, author}));
}

std::vector<BoxKey> CacheIndex::notices(qint64 owner) const {
    return toVector(m_noticesByOwner.keys(owner));
}

std::vector<BoxKey> CacheIndex::callRecords(qint64 owner) const {
    return toVector(m_callsByOwner.keys(owner));
}

std::optional<BoxKey> CacheIndex::lastCallRecord(qint64 owner) const {
    const auto &keys = m_callsByOwner.keys(owner);
    if (keys.empty())
        return std::nullopt;
    return *keys.rbegin();
}

} // namespace quorix::store

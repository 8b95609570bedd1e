#include "CacheIndex.h"

#include "store/records/Records.h"

#include <limits>

namespace quorix::store {

namespace {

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
    m_rowsByOwner.reserve(m_boxes.msgList->length());
    m_rowsByGroup.reserve(m_boxes.msgList->length());
    m_msgsByGroup.reserve(m_boxes.chatMsg->length());
    m_imgsByGroup.reserve(m_boxes.msgImg->length());
    m_contactsByOwner.reserve(m_boxes.contacts->length());
    m_contactsByFriend.reserve(m_boxes.contacts->length());
    m_contactsByMobile.reserve(m_boxes.contacts->length());
    m_momentsByOwner.reserve(m_boxes.moment->length());
    m_momentsByAuthor.reserve(m_boxes.moment->length());
    m_noticesByOwner.reserve(m_boxes.systemNotice->length());
    m_callsByOwner.reserve(m_boxes.callRecord->length());
    watch(m_boxes.msgList, MsgListModel::kTypeId, &CacheIndex::fileMsgList);
    watch(m_boxes.chatMsg, ChatMsgModel::kTypeId, &CacheIndex::fileChatMsg);
    watch(m_boxes.contacts, ContactsModel::kTypeId, &CacheIndex::fileContact);
    watch(m_boxes.callRecord, CallRecordModel::kTypeId, &CacheIndex::fileCallRecord);
    watch(m_boxes.msgImg, MsgImgModel::kTypeId, &CacheIndex::fileMsgImg);
    watch(m_boxes.moment, MomentModel::kTypeId, &CacheIndex::fileMoment);
    watch(m_boxes.systemNotice, SystemNoticeModel::kTypeId, &CacheIndex::fileNotice);
}

CacheIndex::~CacheIndex() {
    for (auto [box, id] : m_listeners)
        box->removeListener(id);
}

void CacheIndex::watch(Box *box, int typeId, FileFn file) {
    // Built from the stored bytes: reading a few fields of each record costs far less than
    // building every record, and the texts they share (group ids) are shared here too.
    StringInterner interner;
    for (const auto &[key, entry] : box->entries()) {
        const auto [bytes, size] = box->valueBytes(entry);
        const std::optional<RecordPeek> peek = bytes ? RecordPeek::of(bytes, size) : std::nullopt;
        if (peek && peek->typeId() == typeId) {
            (this->*file)(key, Source{nullptr, &*peek, &interner, &box->codecs()});
        } else {
            const auto record = box->decodeValue(entry).toRecord();
            (this->*file)(key, Source{record.get(), nullptr, nullptr, nullptr});
        }
    }
    const int id = box->addListener([this, file](const BoxKey &key, const BoxValue *, const BoxValue *after) {
        const auto record = after ? after->toRecord() : nullptr;
        (this->*file)(key, Source{record.get(), nullptr, nullptr, nullptr});
    });
    m_listeners.emplace_back(box, id);
}

// Field indexes of the stored records, as their codecs write them.
void CacheIndex::fileMsgList(const BoxKey &key, const Source &source) {
    std::optional<qint64> owner;
    std::optional<OwnerGroup> group;
    if (auto m = source.as<MsgListModel>()) {
        owner = m->ownerId;
        group = OwnerGroup(m->ownerId, m->groupId);
    } else if (source.peek) {
        owner = source.peek->integer(9);
        group = OwnerGroup(*owner, source.peek->string(0, source.interner));
    }
    m_rowsByOwner.assign(key, owner);
    m_rowsByGroup.assign(key, std::move(group));
}

void CacheIndex::fileChatMsg(const BoxKey &key, const Source &source) {
    std::optional<OwnerGroup> group;
    std::optional<OwnerGroup> trade;
    if (auto m = source.as<ChatMsgModel>()) {
        group = OwnerGroup(m->userId, m->groupId);
        if (m->sendMsgUserId == m->userId) {
            const QString code = tradeCodeOf(m->content);
            if (!code.isEmpty())
                trade = OwnerGroup(m->userId, code);
        }
    } else if (source.peek) {
        const qint64 owner = source.peek->integer(8);
        group = OwnerGroup(owner, source.peek->string(1, source.interner));
        if (source.peek->integer(2) == owner) {
            const QString code =
                tradeCodeOfRecord(source.peek->member(7, QLatin1StringView("tradeRecord"), *source.codecs));
            if (!code.isEmpty())
                trade = OwnerGroup(owner, code);
        }
    }
    m_msgsByGroup.assign(key, std::move(group));
    m_msgsByTrade.assign(key, std::move(trade));
}

void CacheIndex::fileContact(const BoxKey &key, const Source &source) {
    std::optional<qint64> owner;
    std::optional<OwnerId> byFriend;
    std::optional<OwnerGroup> byMobile;
    if (auto m = source.as<ContactsModel>()) {
        owner = m->ownerId;
        byFriend = OwnerId(m->ownerId, m->friendId);
        byMobile = OwnerGroup(m->ownerId, m->mobile);
    } else if (source.peek) {
        owner = source.peek->integer(9);
        byFriend = OwnerId(*owner, source.peek->integer(8));
        byMobile = OwnerGroup(*owner, source.peek->string(1, source.interner));
    }
    m_contactsByOwner.assign(key, owner);
    m_contactsByFriend.assign(key, byFriend);
    m_contactsByMobile.assign(key, std::move(byMobile));
}

void CacheIndex::fileCallRecord(const BoxKey &key, const Source &source) {
    std::optional<qint64> owner;
    if (auto m = source.as<CallRecordModel>())
        owner = m->ownerId;
    else if (source.peek)
        owner = source.peek->integer(5);
    m_callsByOwner.assign(key, owner);
}

void CacheIndex::fileMsgImg(const BoxKey &key, const Source &source) {
    std::optional<OwnerGroup> group;
    if (auto m = source.as<MsgImgModel>())
        group = OwnerGroup(m->ownerId, m->groupId);
    else if (source.peek)
        group = OwnerGroup(source.peek->integer(2), source.peek->string(0, source.interner));
    m_imgsByGroup.assign(key, std::move(group));
}

void CacheIndex::fileMoment(const BoxKey &key, const Source &source) {
    std::optional<qint64> owner;
    std::optional<OwnerId> author;
    if (auto m = source.as<MomentModel>()) {
        owner = m->belongId;
        author = OwnerId(m->belongId, m->userId);
    } else if (source.peek) {
        owner = source.peek->integer(16);
        author = OwnerId(*owner, source.peek->integer(1));
    }
    m_momentsByOwner.assign(key, owner);
    m_momentsByAuthor.assign(key, author);
}

void CacheIndex::fileNotice(const BoxKey &key, const Source &source) {
    std::optional<qint64> owner;
    if (auto m = source.as<SystemNoticeModel>())
        owner = m->ownerId;
    else if (source.peek)
        owner = source.peek->integer(6);
    m_noticesByOwner.assign(key, owner);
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

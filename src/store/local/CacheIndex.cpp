/*
 * Keeps entry ids of the cache boxes grouped by owner, or by owner together with a group, trade
 * code, friend, mobile or author, so that queries need not scan a box. At construction the stored
 * entries are filed once, from their raw bytes where possible, and a listener on each box then
 * files an entry again when the box reports a change. Both routes go through the same filing
 * functions, which take their fields from a built record or from a peek. Queries fetch ids from a
 * set and turn them into keys through that set's box.
 */
#include "CacheIndex.h"

#include "store/records/Records.h"

#include <algorithm>
#include <limits>

namespace quorix::store {

namespace {

// Keeps the order of the ids, so the result is sorted exactly as the set is.
template <class Sets> std::vector<BoxKey> toVector(const Sets &sets, const std::vector<quint32> &ids) {
    std::vector<BoxKey> out;
    out.reserve(ids.size());
    for (quint32 id : ids)
        out.push_back(sets.box()->keyOf(id));
    return out;
}

template <class Sets> std::optional<BoxKey> firstOf(const Sets &sets, const std::vector<quint32> &ids) {
    if (ids.empty())
        return std::nullopt;
    return sets.box()->keyOf(ids.front());
}

// Counts from the back of the ids, where the highest keys stand. With ids a b c d e, skip 1 and
// take 2 give d, then c; a page past the start of the list is just shorter.
template <class Sets>
std::vector<BoxKey> newestPage(const Sets &sets, const std::vector<quint32> &ids, int skip, int take) {
    std::vector<BoxKey> out;
    // Has to come before the iterator arithmetic: moving a reverse iterator beyond rend() is
    // undefined.
    if (skip < 0 || take <= 0 || size_t(skip) >= ids.size())
        return out;
    for (auto it = ids.rbegin() + skip; it != ids.rend() && out.size() < size_t(take); ++it)
        out.push_back(sets.box()->keyOf(*it));
    return out;
}

// Keys of every group of one owner, merged into key order.
template <class Sets> std::vector<BoxKey> ownerKeys(const Sets &sets, qint64 owner) {
    std::vector<quint32> ids;
    // The bounds run from this owner with an empty text to the next owner with an empty text,
    // which spans the owner's groups whatever their names.
    sets.forRange({owner, QString()}, {owner + 1, QString()}, [&](const std::vector<quint32> &group) {
        ids.insert(ids.end(), group.begin(), group.end());
    });
    const Box *box = sets.box();
    // Each group arrives as its own run, so the joined list is not in key order yet. Sorting the
    // ids through keyLess puts off creating the keys until the order is final.
    std::sort(ids.begin(), ids.end(), [box](quint32 a, quint32 b) { return box->keyLess(a, b); });
    return toVector(sets, ids);
}

} // namespace

// All seven boxes must be set, since each is used here without a null test. Sets get their box and
// their space first and watch runs last, because it files the existing entries at once.
CacheIndex::CacheIndex(CacheBoxes boxes) : m_boxes(boxes) {
    m_rowsByOwner.setBox(m_boxes.msgList);
    m_rowsByGroup.setBox(m_boxes.msgList);
    m_msgsByGroup.setBox(m_boxes.chatMsg);
    m_msgsByTrade.setBox(m_boxes.chatMsg);
    m_imgsByGroup.setBox(m_boxes.msgImg);
    m_contactsByOwner.setBox(m_boxes.contacts);
    m_contactsByFriend.setBox(m_boxes.contacts);
    m_contactsByMobile.setBox(m_boxes.contacts);
    m_momentsByOwner.setBox(m_boxes.moment);
    m_momentsByAuthor.setBox(m_boxes.moment);
    m_noticesByOwner.setBox(m_boxes.systemNotice);
    m_callsByOwner.setBox(m_boxes.callRecord);
    m_rowsByOwner.reserve(m_boxes.msgList->length());
    m_rowsByGroup.reserve(m_boxes.msgList->length());
    // No space is reserved for m_msgsByTrade: it takes only messages sent by the owner that carry
    // a trade code, so the length of the box says little about its size.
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

// The listeners hold a pointer to this index, so they must be gone before it is. This also means
// the boxes have to outlive the index.
CacheIndex::~CacheIndex() {
    for (auto [box, id] : m_listeners)
        box->removeListener(id);
}

// Files what the box already holds, then registers a listener for later changes. The filing
// function is passed as a member pointer, so one loop serves every box.
void CacheIndex::watch(Box *box, int typeId, FileFn file) {
    // Built from the stored bytes: reading a few fields of each record costs far less than
    // building every record, and the texts they share (group ids) are shared here too.
    StringInterner interner;
    const Box::Entries entries = box->entries();
    for (auto it = entries.begin(), end = entries.end(); it != end; ++it) {
        const auto [bytes, size] = box->valueBytes(it.entry());
        // The peek yields nothing for values that are no record or have too many fields. Those,
        // and records of another type, take the slower branch that decodes the value.
        const std::optional<RecordPeek> peek = bytes ? RecordPeek::of(bytes, size) : std::nullopt;
        if (peek && peek->typeId() == typeId) {
            (this->*file)(it.id(), Source{nullptr, &*peek, &interner, &box->codecs()});
        } else {
            // Source carries a plain pointer, so this variable must keep the record alive until
            // the filing call returns.
            const auto record = box->decodeValue(it.entry()).toRecord();
            (this->*file)(it.id(), Source{record.get(), nullptr, nullptr, nullptr});
        }
    }
    const int id =
        box->addListener([this, box, file](const BoxKey &key, const BoxValue *, const BoxValue *after) {
            // The sets work with entry ids, so a key that has no entry cannot be filed.
            const std::optional<quint32> entry = box->entryId(key);
            if (!entry)
                return;
            // After a deletion there is no new value and the record stays null. The filing
            // function then finds neither a record nor a peek and assigns empty places.
            const auto record = after ? after->toRecord() : nullptr;
            (this->*file)(*entry, Source{record.get(), nullptr, nullptr, nullptr});
        });
    m_listeners.emplace_back(box, id);
}

// Field indexes of the stored records, as their codecs write them.
void CacheIndex::fileMsgList(quint32 id, const Source &source) {
    // Starts empty and stays so when the source has neither a fitting record nor a peek. The field
    // numbers in the peek branch must name the same fields as the members in the record branch, or
    // an entry would move to another group once it is rewritten.
    std::optional<qint64> owner;
    std::optional<OwnerGroup> group;
    if (auto m = source.as<MsgListModel>()) {
        owner = m->ownerId;
        group = OwnerGroup(m->ownerId, m->groupId);
    } else if (source.peek) {
        owner = source.peek->integer(9);
        group = OwnerGroup(*owner, source.peek->string(0, source.interner));
    }
    // Assigned even when empty, so that a set also hears of an entry that no longer belongs in it.
    m_rowsByOwner.assign(id, owner);
    m_rowsByGroup.assign(id, std::move(group));
}

void CacheIndex::fileChatMsg(quint32 id, const Source &source) {
    std::optional<OwnerGroup> group;
    std::optional<OwnerGroup> trade;
    if (auto m = source.as<ChatMsgModel>()) {
        group = OwnerGroup(m->userId, m->groupId);
        // Only messages the owner sent are filed by trade code. With userId 7, sender 7 and code
        // "A1" the place is (7, "A1"); with sender 8 the message is filed by group alone.
        if (m->sendMsgUserId == m->userId) {
            const QString code = tradeCodeOf(m->content);
            if (!code.isEmpty())
                trade = OwnerGroup(m->userId, code);
        }
    } else if (source.peek) {
        const qint64 owner = source.peek->integer(8);
        group = OwnerGroup(owner, source.peek->string(1, source.interner));
        // The same sender test as above, made on two integers before the message body is touched.
        // Only the "tradeRecord" member is then decoded, and if the body is no map or lacks it, a
        // null value goes into the lookup.
        if (source.peek->integer(2) == owner) {
            const QString code =
                tradeCodeOfRecord(source.peek->member(7, QLatin1StringView("tradeRecord"), *source.codecs));
            if (!code.isEmpty())
                trade = OwnerGroup(owner, code);
        }
    }
    m_msgsByGroup.assign(id, std::move(group));
    m_msgsByTrade.assign(id, std::move(trade));
}

// One contact is filed three ways. The owner is part of each place, so equal friend ids or mobiles
// under different owners stay apart.
void CacheIndex::fileContact(quint32 id, const Source &source) {
    std::optional<qint64> owner;
    std::optional<OwnerId> byFriend;
    std::optional<OwnerGroup> byMobile;
    if (auto m = source.as<ContactsModel>()) {
        owner = m->ownerId;
        byFriend = OwnerId(m->ownerId, m->friendId);
        byMobile = OwnerGroup(m->ownerId, m->mobile);
    } else if (source.peek) {
        owner = source.peek->integer(9);
        // owner was set on the line before, so reading through the optional is valid here. A field
        // that is absent or no integer peeks as 0.
        byFriend = OwnerId(*owner, source.peek->integer(8));
        byMobile = OwnerGroup(*owner, source.peek->string(1, source.interner));
    }
    m_contactsByOwner.assign(id, owner);
    m_contactsByFriend.assign(id, byFriend);
    m_contactsByMobile.assign(id, std::move(byMobile));
}

void CacheIndex::fileCallRecord(quint32 id, const Source &source) {
    std::optional<qint64> owner;
    if (auto m = source.as<CallRecordModel>())
        owner = m->ownerId;
    else if (source.peek)
        owner = source.peek->integer(5);
    m_callsByOwner.assign(id, owner);
}

void CacheIndex::fileMsgImg(quint32 id, const Source &source) {
    std::optional<OwnerGroup> group;
    if (auto m = source.as<MsgImgModel>())
        group = OwnerGroup(m->ownerId, m->groupId);
    else if (source.peek)
        group = OwnerGroup(source.peek->integer(2), source.peek->string(0, source.interner));
    m_imgsByGroup.assign(id, std::move(group));
}

// belongId says whose cache the moment is in and userId forms the author part, so one author's
// moments are kept separately for each owner.
void CacheIndex::fileMoment(quint32 id, const Source &source) {
    std::optional<qint64> owner;
    std::optional<OwnerId> author;
    if (auto m = source.as<MomentModel>()) {
        owner = m->belongId;
        author = OwnerId(m->belongId, m->userId);
    } else if (source.peek) {
        owner = source.peek->integer(16);
        author = OwnerId(*owner, source.peek->integer(1));
    }
    m_momentsByOwner.assign(id, owner);
    m_momentsByAuthor.assign(id, author);
}

void CacheIndex::fileNotice(quint32 id, const Source &source) {
    std::optional<qint64> owner;
    if (auto m = source.as<SystemNoticeModel>())
        owner = m->ownerId;
    else if (source.peek)
        owner = source.peek->integer(6);
    m_noticesByOwner.assign(id, owner);
}

std::vector<BoxKey> CacheIndex::conversations(qint64 owner) const {
    return toVector(m_rowsByOwner, m_rowsByOwner.keys(owner));
}

// Takes the first id if several entries share the same owner and group, and returns nothing when
// there is none.
std::optional<BoxKey> CacheIndex::conversation(qint64 owner, const QString &groupId) const {
    return firstOf(m_rowsByGroup, m_rowsByGroup.keys({owner, groupId}));
}

std::vector<BoxKey> CacheIndex::messages(qint64 owner, const QString &groupId) const {
    return toVector(m_msgsByGroup, m_msgsByGroup.keys({owner, groupId}));
}

std::vector<BoxKey> CacheIndex::messagePage(qint64 owner, const QString &groupId, int skip, int take) const {
    return newestPage(m_msgsByGroup, m_msgsByGroup.keys({owner, groupId}), skip, take);
}

int CacheIndex::messagesNewerThan(qint64 owner, const QString &groupId, const BoxKey &key) const {
    const auto &ids = m_msgsByGroup.keys({owner, groupId});
    const Box *box = m_msgsByGroup.box();
    // A binary search, which needs the ids in ascending key order. It finds the first key above
    // the given one: for keys 10, 20, 30, 40 and key 20 it stops at 30 and the result is 2. The
    // given key is not counted and need not be in the group.
    const auto firstNewer =
        std::partition_point(ids.begin(), ids.end(), [&](quint32 id) { return !(key < box->keyOf(id)); });
    return int(ids.end() - firstNewer);
}

std::vector<BoxKey> CacheIndex::messagesOfOwner(qint64 owner) const {
    return ownerKeys(m_msgsByGroup, owner);
}

std::optional<BoxKey> CacheIndex::sentTrade(qint64 owner, const QString &tradeCode) const {
    // Messages without a code are not filed by trade, so an empty code has nothing to find.
    if (tradeCode.isEmpty())
        return std::nullopt;
    return firstOf(m_msgsByTrade, m_msgsByTrade.keys({owner, tradeCode}));
}

std::vector<BoxKey> CacheIndex::images(qint64 owner, const QString &groupId) const {
    return toVector(m_imgsByGroup, m_imgsByGroup.keys({owner, groupId}));
}

std::vector<BoxKey> CacheIndex::imagesOfOwner(qint64 owner) const {
    return ownerKeys(m_imgsByGroup, owner);
}

std::vector<BoxKey> CacheIndex::contacts(qint64 owner) const {
    return toVector(m_contactsByOwner, m_contactsByOwner.keys(owner));
}

std::optional<BoxKey> CacheIndex::contactByFriendId(qint64 owner, qint64 friendId) const {
    return firstOf(m_contactsByFriend, m_contactsByFriend.keys({owner, friendId}));
}

std::optional<BoxKey> CacheIndex::contactByMobile(qint64 owner, const QString &mobile) const {
    return firstOf(m_contactsByMobile, m_contactsByMobile.keys({owner, mobile}));
}

// With an author the page comes from that author's moments alone; without one it covers all
// moments filed for the owner. Paging works the same in both cases, highest keys first.
std::vector<BoxKey> CacheIndex::momentPage(qint64 owner, std::optional<qint64> author, int skip,
                                           int take) const {
    return author ? newestPage(m_momentsByAuthor, m_momentsByAuthor.keys({owner, *author}), skip, take)
                  : newestPage(m_momentsByOwner, m_momentsByOwner.keys(owner), skip, take);
}

std::vector<BoxKey> CacheIndex::moments(qint64 owner, qint64 author) const {
    return toVector(m_momentsByAuthor, m_momentsByAuthor.keys({owner, author}));
}

std::vector<BoxKey> CacheIndex::notices(qint64 owner) const {
    return toVector(m_noticesByOwner, m_noticesByOwner.keys(owner));
}

std::vector<BoxKey> CacheIndex::callRecords(qint64 owner) const {
    return toVector(m_callsByOwner, m_callsByOwner.keys(owner));
}

std::optional<BoxKey> CacheIndex::lastCallRecord(qint64 owner) const {
    const auto &ids = m_callsByOwner.keys(owner);
    if (ids.empty())
        return std::nullopt;
    // The last id stands for the highest key. The empty test above is required, since back() on an
    // empty vector is undefined.
    return m_callsByOwner.box()->keyOf(ids.back());
}

} // namespace quorix::store

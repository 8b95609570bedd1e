/*
 * Answers each cache question by building the records of a box one after another and testing them
 * against a predicate. The scan helper gathers the matching keys, first stops at the earliest
 * match, and page cuts a newest-first slice out of a finished scan. Results take their order from
 * box->entries(), and lastCallRecord, page and first depend on that order being ascending by key.
 * Nothing is remembered between calls, so even a short page costs a walk over the whole box.
 */
#include "CacheScan.h"

#include "store/records/Records.h"

#include <algorithm>

namespace quorix::store {

namespace {

// The box pointer is used unchecked and must not be null. The predicate sees only records that
// were built and are of type T.
template <class T, class Pred> std::vector<BoxKey> scan(const Box *box, Pred pred) {
    std::vector<BoxKey> out;
    for (const auto &[key, entry] : box->entries()) {
        // The cast gives null for an entry that yields no record or one of another type; such an
        // entry is passed over without an error.
        auto record = std::dynamic_pointer_cast<T>(box->valueOf(key, entry).toRecord());
        if (record && pred(*record))
            out.push_back(key);
    }
    return out;
}

// When several records match, the one with the smallest key wins, and the entries after it are not
// built.
template <class T, class Pred> std::optional<BoxKey> first(const Box *box, Pred pred) {
    for (const auto &[key, entry] : box->entries()) {
        auto record = std::dynamic_pointer_cast<T>(box->valueOf(key, entry).toRecord());
        if (record && pred(*record))
            return key;
    }
    return std::nullopt;
}

// Takes the keys by value because it reverses them in place. Keys 1 to 5 with skip 1 and take 2
// become 5 4 3 2 1 and give 4, 3.
std::vector<BoxKey> page(std::vector<BoxKey> keys, int skip, int take) {
    std::reverse(keys.begin(), keys.end());
    std::vector<BoxKey> out;
    // Negative numbers are raised to 0 before the conversion to size_t, where -1 would turn into a
    // huge value. A take of 0 or less, or a skip past the end, gives an empty page.
    for (size_t i = size_t(std::max(skip, 0)); i < keys.size() && out.size() < size_t(std::max(take, 0)); ++i)
        out.push_back(keys[i]);
    return out;
}

} // namespace

QString tradeCodeOf(const BoxValue &content) {
    return tradeCodeOfRecord(content.member(u"tradeRecord"));
}

QString tradeCodeOfRecord(const BoxValue &tradeRecord) {
    const BoxValue code = tradeRecord.member(u"tradeCode");
    // The code may be held as text or as a number, and both come out as text, so 123 and "123"
    // answer to the same search. Other kinds of value give an empty string, meaning no code.
    if (code.isString())
        return code.toString();
    if (code.isInt())
        return QString::number(code.toInt());
    return {};
}

std::vector<BoxKey> CacheScan::conversations(qint64 owner) const {
    return scan<MsgListModel>(m_boxes.msgList, [&](const MsgListModel &m) { return m.ownerId == owner; });
}

std::optional<BoxKey> CacheScan::conversation(qint64 owner, const QString &groupId) const {
    return first<MsgListModel>(
        m_boxes.msgList, [&](const MsgListModel &m) { return m.ownerId == owner && m.groupId == groupId; });
}

std::vector<BoxKey> CacheScan::messages(qint64 owner, const QString &groupId) const {
    return scan<ChatMsgModel>(
        m_boxes.chatMsg, [&](const ChatMsgModel &m) { return m.userId == owner && m.groupId == groupId; });
}

std::vector<BoxKey> CacheScan::messagePage(qint64 owner, const QString &groupId, int skip, int take) const {
    return page(messages(owner, groupId), skip, take);
}

int CacheScan::messagesNewerThan(qint64 owner, const QString &groupId, const BoxKey &key) const {
    const auto keys = messages(owner, groupId);
    // The comparison is strict, so the key itself is not counted. With keys 10, 20, 30 and key 20
    // the result is 1, and messagePage with skip 1 then starts at 20.
    return int(std::count_if(keys.begin(), keys.end(), [&](const BoxKey &k) { return key < k; }));
}

std::vector<BoxKey> CacheScan::messagesOfOwner(qint64 owner) const {
    return scan<ChatMsgModel>(m_boxes.chatMsg, [&](const ChatMsgModel &m) { return m.userId == owner; });
}

std::optional<BoxKey> CacheScan::sentTrade(qint64 owner, const QString &tradeCode) const {
    // Messages without a trade code yield an empty string, so an empty search would otherwise
    // match the owner's first ordinary sent message.
    if (tradeCode.isEmpty())
        return std::nullopt;
    return first<ChatMsgModel>(m_boxes.chatMsg, [&](const ChatMsgModel &m) {
        // The cheap id comparisons come first, so the body is searched only for messages the owner
        // sent.
        return m.userId == owner && m.sendMsgUserId == owner && tradeCodeOf(m.content) == tradeCode;
    });
}

std::vector<BoxKey> CacheScan::images(qint64 owner, const QString &groupId) const {
    return scan<MsgImgModel>(
        m_boxes.msgImg, [&](const MsgImgModel &m) { return m.ownerId == owner && m.groupId == groupId; });
}

std::vector<BoxKey> CacheScan::imagesOfOwner(qint64 owner) const {
    return scan<MsgImgModel>(m_boxes.msgImg, [&](const MsgImgModel &m) { return m.ownerId == owner; });
}

std::vector<BoxKey> CacheScan::contacts(qint64 owner) const {
    return scan<ContactsModel>(m_boxes.contacts, [&](const ContactsModel &m) { return m.ownerId == owner; });
}

std::optional<BoxKey> CacheScan::contactByFriendId(qint64 owner, qint64 friendId) const {
    return first<ContactsModel>(m_boxes.contacts, [&](const ContactsModel &m) {
        return m.ownerId == owner && m.friendId == friendId;
    });
}

std::optional<BoxKey> CacheScan::contactByMobile(qint64 owner, const QString &mobile) const {
    return first<ContactsModel>(
        m_boxes.contacts, [&](const ContactsModel &m) { return m.ownerId == owner && m.mobile == mobile; });
}

std::vector<BoxKey> CacheScan::momentPage(qint64 owner, std::optional<qint64> author, int skip,
                                          int take) const {
    return page(scan<MomentModel>(m_boxes.moment,
                                  [&](const MomentModel &m) {
                                      // Without an author the test stops at !author, which also
                                      // keeps the empty optional from being dereferenced.
                                      return m.belongId == owner && (!author || m.userId == *author);
                                  }),
                skip, take);
}

// Returns keys oldest first and without a limit, unlike momentPage.
std::vector<BoxKey> CacheScan::moments(qint64 owner, qint64 author) const {
    return scan<MomentModel>(m_boxes.moment,
                             [&](const MomentModel &m) { return m.belongId == owner && m.userId == author; });
}

std::vector<BoxKey> CacheScan::notices(qint64 owner) const {
    return scan<SystemNoticeModel>(m_boxes.systemNotice,
                                   [&](const SystemNoticeModel &m) { return m.ownerId == owner; });
}

std::vector<BoxKey> CacheScan::callRecords(qint64 owner) const {
    return scan<CallRecordModel>(m_boxes.callRecord,
                                 [&](const CallRecordModel &m) { return m.ownerId == owner; });
}

std::optional<BoxKey> CacheScan::lastCallRecord(qint64 owner) const {
    auto keys = callRecords(owner);
    // back() on an empty vector is undefined, so an owner without calls is answered here. The last
    // call is the one with the greatest key, whatever times the records carry.
    if (keys.empty())
        return std::nullopt;
    return keys.back();
}

} // namespace quorix::store

/*
 * Declares a lookup that answers per-owner questions about the cached boxes from sorted id sets,
 * so a query need not walk the records. A listener's entry reaches one of the file methods as a
 * Source, and the attribute read from it decides which KeySets member holds the entry's id. The
 * sets store 32-bit entry ids while the queries return BoxKeys, so an answer needs the box to turn
 * ids back into keys. The query methods are const and leave the sets as they are.
 */
#pragma once
// CacheLookup from in-memory indexes. Built from the boxes when created, then kept current
// by the boxes' change listeners; never written to disk.

#include "CacheLookup.h"
#include "KeySets.h"

#include "store/ValueCodec.h"

namespace quorix::store {

class CacheIndex final : public CacheLookup {
public:
    explicit CacheIndex(CacheBoxes boxes);
    ~CacheIndex() override;
    // A copied KeySets would keep node pointers into the maps of the object it came from, so
    // copying is ruled out.
    CacheIndex(const CacheIndex &) = delete;
    CacheIndex &operator=(const CacheIndex &) = delete;

    std::vector<BoxKey> conversations(qint64 owner) const override;
    std::optional<BoxKey> conversation(qint64 owner, const QString &groupId) const override;
    std::vector<BoxKey> messages(qint64 owner, const QString &groupId) const override;
    std::vector<BoxKey> messagePage(qint64 owner, const QString &groupId, int skip, int take) const override;
    int messagesNewerThan(qint64 owner, const QString &groupId, const BoxKey &key) const override;
    std::vector<BoxKey> messagesOfOwner(qint64 owner) const override;
    std::optional<BoxKey> sentTrade(qint64 owner, const QString &tradeCode) const override;
    std::vector<BoxKey> images(qint64 owner, const QString &groupId) const override;
    std::vector<BoxKey> imagesOfOwner(qint64 owner) const override;
    std::vector<BoxKey> contacts(qint64 owner) const override;
    std::optional<BoxKey> contactByFriendId(qint64 owner, qint64 friendId) const override;
    std::optional<BoxKey> contactByMobile(qint64 owner, const QString &mobile) const override;
    std::vector<BoxKey> momentPage(qint64 owner, std::optional<qint64> author, int skip,
                                   int take) const override;
    std::vector<BoxKey> moments(qint64 owner, qint64 author) const override;
    std::vector<BoxKey> notices(qint64 owner) const override;
    std::vector<BoxKey> callRecords(qint64 owner) const override;
    std::optional<BoxKey> lastCallRecord(qint64 owner) const override;

private:
    using OwnerGroup = std::pair<qint64, QString>;
    using OwnerId = std::pair<qint64, qint64>;

    // What a record is filed under, read from a built record or from its stored bytes (at open,
    // without building the record).
    struct Source {
        const BoxObject *record = nullptr;
        const RecordPeek *peek = nullptr;
        StringInterner *interner = nullptr;
        const CodecRegistry *codecs = nullptr;
        // Gives null both for a record of another type and when only peek is set, so a caller has
        // to handle null even if present() is true.
        template <class T> const T *as() const { return dynamic_cast<const T *>(record); }
        // With neither pointer set there is no attribute to read; KeySets::assign takes an entry
        // out of its set when it gets no attribute.
        bool present() const { return record || peek; }
    };
    // Each files one entry of its box, by the box's entry id.
    void fileMsgList(quint32 id, const Source &source);
    void fileChatMsg(quint32 id, const Source &source);
    void fileContact(quint32 id, const Source &source);
    void fileCallRecord(quint32 id, const Source &source);
    void fileMsgImg(quint32 id, const Source &source);
    void fileMoment(quint32 id, const Source &source);
    void fileNotice(quint32 id, const Source &source);
    using FileFn = void (CacheIndex::*)(quint32, const Source &);
    void watch(Box *box, int typeId, FileFn file);

    CacheBoxes m_boxes;
    std::vector<std::pair<Box *, int>> m_listeners;

    KeySets<qint64> m_rowsByOwner;
    KeySets<OwnerGroup> m_rowsByGroup;
    // Pairs sort by owner first, so one owner's groups lie side by side: the range from {7,
    // QString()} up to {8, QString()} takes in the groups of owner 7 alone. Ids are in key order
    // only within one group, so sets joined over several groups need sorting before they meet
    // CacheLookup's promise of key order.
    KeySets<OwnerGroup> m_msgsByGroup;
    // The string half is a trade code here and not a group id; the shared pair type does not stop
    // the two from being mixed up.
    KeySets<OwnerGroup> m_msgsByTrade;
    KeySets<OwnerGroup> m_imgsByGroup;
    KeySets<qint64> m_contactsByOwner;
    KeySets<OwnerId> m_contactsByFriend;
    KeySets<OwnerGroup> m_contactsByMobile;
    // Sets ascend by key while a moment page starts at the newest, so pages count from the back:
    // with five ids, skip 1 and take 2 mean positions 3 and then 2.
    KeySets<qint64> m_momentsByOwner;
    KeySets<OwnerId> m_momentsByAuthor;
    KeySets<qint64> m_noticesByOwner;
    KeySets<qint64> m_callsByOwner;
};

} // namespace quorix::store

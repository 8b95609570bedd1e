#pragma once
// MessageSearchIndex: finds the signed-in user's cached messages whose text contains a query —
// any Chinese substring, part of a Latin word, Latin case-insensitive — without reading every
// message per query.
//
// What is searched is the text the user reads in a bubble: the "text" of user messages of kind
// text (1). System lines, pictures, calls, red envelopes and transfers are not searched: their
// lines are made up by the client from codes and names, not typed by anyone.
//
// The index holds, per message of one owner, its key (sharing the box's key text), time and
// conversation, and for each case-folded character and each pair of adjacent characters the
// ascending list of messages holding it (delta-coded varints). A query of one character reads
// that character's list; a longer one intersects the lists of its pairs. Every candidate is
// then checked against the message as the box now holds it (still there, same owner, same time,
// text still containing the query), so an index entry never has to be taken back: a removed or
// changed message only leaves a stale entry behind, and the index is built again once stale
// entries are a quarter of it. New and changed messages are added through the box's listener.
//
// Building walks every message of the box, so it is done in steps (build) that each stop at a
// deadline: the cache runs them from the event loop and the window keeps painting. A message
// written while the index is being built is remembered by key and indexed at the end, as it is
// then; until the index is ready it cannot be searched.
//
// Messages are numbered in time order (time, then key) when the index is built, and messages
// added later mostly come newest; so the candidates, ascending by number, are already newest
// last and a search reads them from the end and stops at its limit, sorting only the few that
// were added out of time order (history fetched later), which are kept apart.
//
// Not thread-safe: it belongs to the cache's thread, like the box it reads.

#include "store/Box.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quorix::store {

class ChatMsgModel;

// One message found by a search.
struct MessageHit {
    QString groupId;
    QString msgId;
    QString msgKey;
    qint64 timestamp = 0;
    // A line of the text around the first match, and where the match is in it.
    QString snippet;
    int matchStart = 0;
    int matchLength = 0;
};

class MessageSearchIndex {
public:
    // The most hits a search hands out.
    static constexpr int kMaxLimit = 500;

    // An index of the messages of `owner` in `chatMsg`, to be built (build) and following the
    // box's writes from now on.
    MessageSearchIndex(Box *chatMsg, qint64 owner);
    ~MessageSearchIndex();
    MessageSearchIndex(const MessageSearchIndex &) = delete;
    MessageSearchIndex &operator=(const MessageSearchIndex &) = delete;

    qint64 owner() const { return m_owner; }
    // Builds on until the index is ready or the deadline has passed (checked every few dozen
    // messages); true once it is ready. The box may change between two calls.
    bool build(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isReady() const { return m_phase == Phase::Ready; }
    // How far building has come, from 0 to 1.
    double buildProgress() const;
    // So many entries no longer match their message that building anew pays.
    bool wantsRebuild() const;

    // Newest first, at most `limit` (capped at kMaxLimit) hits; only of `groupId` when not
    // empty. The query is trimmed; an empty one finds nothing. The index must be ready.
    QList<MessageHit> search(const QString &query, const QString &groupId, int limit) const;

    // What the index holds in memory, in bytes (containers' capacity and allocation overhead,
    // the key texts included).
    size_t memoryBytes() const;

    // The searched text of a message ("" when the message is not searched).
    static QString searchableText(qint64 messageType, qint64 contentType, const QString &text);
    // A snippet of `text` around [at, at + length).
    static MessageHit snippetOf(const QString &text, int at, int length);

private:
    // A message's key lives in one of the key blocks (UTF-16, the order keys compare in): keyAt
    // is the block's number << 16 | where in it the key starts. An integer key is kept in keyAt
    // with keyLength IntKey. Blocks of a fixed size never move, so the keys need no copying to
    // grow or to shrink when building ends.
    struct Doc {
        quint32 keyAt;
        quint32 keyLength;
        qint64 timestamp;
        quint32 group;
    };
    static constexpr quint32 IntKey = 0xFFFFFFFFu;
    BoxKey keyOf(const Doc &doc) const;
    QStringView keyText(const Doc &doc) const;
    struct Postings {
        std::vector<quint8> bytes; // varint deltas of ascending doc numbers
        quint32 last = 0;
        quint32 count = 0;
        quint32 gram = 0;
    };
    // Gram → its postings: open addressing over flat arrays (one probe touches one cache line,
    // where a node-based map chases pointers; building looks up every gram of every message).
    const Postings *find(quint32 gram) const;
    Postings &at(quint32 gram);
    bool newer(quint32 a, quint32 b) const;
    void addFromEntry(const BoxKey &key, const Box::Entry &entry);
    // A decoded message (null: not a message) when it is the owner's searchable one.
    void addRecord(const BoxKey &key, const ChatMsgModel *msg);
    void addDoc(const BoxKey &key, qint64 timestamp, const QString &groupId, const QString &text);
    quint32 groupNumber(const QString &groupId);
    std::vector<quint32> candidates(const QString &folded) const;
    // The message's text as the box holds it now, when it is the owner's searchable message.
    bool currentText(const BoxKey &key, QString *text, QString *groupId, QString *msgId,
                     qint64 *timestamp) const;

    // Building: the owner's searchable messages by entry id with their time (Collect), put in
    // time order (Sort), indexed in that order (Index), then the messages written meanwhile
    // (Written).
    enum class Phase { Collect, Sort, Index, Written, Shrink, Ready };
    struct Found {
        qint64 timestamp;
        quint32 id;
    };
    static QString writtenId(const BoxKey &key);
    bool collectStep(QDeadlineTimer deadline);
    bool sortStep(QDeadlineTimer deadline);
    bool indexStep(QDeadlineTimer deadline);
    void indexWritten();
    bool shrinkStep(QDeadlineTimer deadline);

    Box *m_box;
    qint64 m_owner;
    int m_listener = 0;
    Phase m_phase = Phase::Collect;
    quint32 m_scanAt = 0;
    quint32 m_scanEnd = 0;
    std::vector<Found> m_found;
    // Sorting: runs of kSortRun sorted one at a time, then merged pairwise, a wider run each pass.
    static constexpr size_t kSortRun = 1u << 12;
    size_t m_sortAt = 0;
    size_t m_sortWidth = 0;
    size_t m_indexAt = 0;
    size_t m_shrinkAt = 0;
    // Keys written while building (as writtenId); they are indexed last, as the box then has them.
    QSet<QString> m_written;
    std::vector<BoxKey> m_writtenKeys;
    std::vector<Doc> m_docs;
    static constexpr quint32 kKeyBlockChars = 1u << 16;
    std::vector<std::unique_ptr<char16_t[]>> m_keyBlocks;
    quint32 m_keyBlockUsed = kKeyBlockChars; // in the last block
    size_t m_keyBlockBytes = 0;
    std::vector<Postings> m_postings;
    std::vector<quint32> m_slotGram;
    std::vector<quint32> m_slotPostings; // index into m_postings + 1; 0: free
    int m_slotBits = 0;
    QHash<QString, quint32> m_groupNumbers;
    size_t m_stale = 0;
    // Entries added out of time order: marked here, and sorted at each search.
    std::vector<bool> m_late;
    size_t m_lateCount = 0;
    std::optional<quint32> m_lastInOrder;
};

} // namespace quorix::store

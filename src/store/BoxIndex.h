#pragma once
// The index of one box's live keys: one small entry per key pointing at its frame's bytes (the
// key is read from the frame, never kept apart), an open-addressing hash table of entry ids for
// look-ups, and the ids in key order. Knows nothing of files, values or listeners: a box keeps
// one over the bytes it owns, and the tools build one over a file they only read.

#include "BoxKey.h"

#include <QtGlobal>
#include <vector>

namespace quorix::store {

class BoxIndex {
public:
    // One live key. `frame` points at the frame's bytes (key and value are read from them);
    // an entry's id (its place in the table of entries) stays the same while its key lives.
    struct Entry {
        qint64 offset = -1;          // where its frame starts in the data file
        quint32 length = 0;          // the frame's length
        quint32 state = 0;           // internal: free, live or removed
        const char *frame = nullptr; // the frame's bytes
    };

    // A key as its frame stores it: an integer, or UTF-8 bytes.
    struct KeyBytes {
        bool isInt = false;
        quint32 number = 0;
        const char *text = nullptr;
        int size = 0;
    };

    static constexpr quint32 kNoId = 0xffffffffu;

    static KeyBytes keyBytesOf(const char *frame);
    // Key order (that of BoxKey: integers first, then strings by UTF-16 code units).
    static int compareKeys(const KeyBytes &a, const KeyBytes &b);
    static BoxKey keyFrom(const KeyBytes &key);

    quint32 find(const KeyBytes &key) const;
    quint32 find(const BoxKey &key) const;
    // Adds an entry for a key that is not there; returns its id.
    quint32 insert(const Entry &entry);
    // Points a live (or removed, being restored) entry at another frame of its key.
    void repoint(quint32 id, const Entry &entry);
    // Removes a key. Its entry stays readable (keyOf) until released, so that whoever is told of
    // the removal can still read it.
    void remove(quint32 id);
    // Between operations: drops removed ids from the order once they are a good part of it, and
    // makes them free for reuse.
    void releaseRemoved();
    // Drops every removed id from the order at once (their frames are about to go).
    void dropRemoved();
    void reset();

    // Reading a file's frames in file order, before any other change: the frame's key is added,
    // replaced or (a deletion) removed. Returns true when it replaced or removed an existing key
    // (an obsolete frame). finishLoading() must follow the last frame.
    bool load(const char *frame, qint64 offset, quint32 length, bool deletion);
    void finishLoading();

    qsizetype live() const { return m_live; }
    quint32 idLimit() const { return quint32(m_slots.size()); }
    const Entry &at(quint32 id) const { return m_slots[id]; }
    // Null unless the id holds a live key.
    const Entry *liveEntry(quint32 id) const {
        return id < m_slots.size() && m_slots[id].state == kLive ? &m_slots[id] : nullptr;
    }
    bool isLive(quint32 id) const { return m_slots[id].state == kLive; }
    // The id of an entry of this index, or kNoId for an Entry that is not one of its own.
    quint32 idOf(const Entry &entry) const {
        const auto id = quint32(&entry - m_slots.data());
        return &entry >= m_slots.data() && id < m_slots.size() ? id : kNoId;
    }
    BoxKey keyOf(quint32 id) const { return keyFrom(keyBytesOf(m_slots[id].frame)); }
    bool keyLess(quint32 a, quint32 b) const {
        return compareKeys(keyBytesOf(m_slots[a].frame), keyBytesOf(m_slots[b].frame)) < 0;
    }
    qint64 largestIntKey() const { return m_largestIntKey; }
    void setLargestIntKey(qint64 key) { m_largestIntKey = key; }

    // The ids in key order, removed ones included (skip them with isLive). Sorting again when
    // needed frees removed ids, except `keep` (one a listener is being told about).
    const std::vector<quint32> &order(quint32 keep = kNoId) const;
    // Every live entry, for moving frames (a compaction): the caller changes only offset and frame.
    template <class F> void forEachLiveEntry(F &&f) {
        for (Entry &entry : m_slots)
            if (entry.state == kLive)
                f(entry);
    }
    // Empties the table and the order but leaves the entries readable until reset(); returns the
    // ids that were live, in key order (for telling listeners of each).
    std::vector<quint32> takeAllInOrder();
    void shrink();

private:
    static constexpr quint32 kFree = 0;
    static constexpr quint32 kLive = 1;
    static constexpr quint32 kRemoved = 2;
    static size_t hashOf(const KeyBytes &key);
    static quint32 tagOf(const KeyBytes &key);
    static bool sameKey(const KeyBytes &a, const KeyBytes &b);
    void rehash(size_t buckets);
    void buildTable();

    std::vector<Entry> m_slots;
    std::vector<quint32> m_freeIds;
    std::vector<quint64> m_table; // buckets: hash tag << 32 | entry id
    size_t m_tableUsed = 0;       // live ids and tombstones
    mutable std::vector<quint32> m_order;
    mutable bool m_orderDirty = false;
    qsizetype m_live = 0;
    qsizetype m_removedInOrder = 0;
    qint64 m_largestIntKey = -1;
    // While loading keys that come in ascending order: their hash tags, taken while the frame is
    // at hand; the table is built once, at its final size, from them.
    bool m_loadingAscending = true;
    std::vector<quint32> m_loadTags;
};

} // namespace quorix::store

#pragma once
// One open box: an ordered in-memory index of every live key over an append-only file of
// frames. Reads come from memory; each write operation appends one buffer. Not thread-safe:
// a box belongs to the thread that opened it.

#include "BoxFiles.h"
#include "BoxIndex.h"
#include "BoxKey.h"
#include "BoxValue.h"

#include <QList>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorix::store {

class BoxStore;
class CodecRegistry;
struct ScanResult;

class Box {
public:
    // Called for every key a write, rollback or clear changes; null before means the key was
    // absent, null after means it was removed.
    using Listener = std::function<void(const BoxKey &key, const BoxValue *before, const BoxValue *after)>;

    // One live key. Its value is not kept decoded: `frame` points at the frame's bytes in memory
    // the box holds (the data file as mapped at open, or the bytes of a later append), and both
    // the key and the value are read from them when asked for. An entry has an id (its place in
    // the box's table of entries) that stays the same while its key lives.
    using Entry = BoxIndex::Entry;

    // Every live entry in key order (see entries()). Dereferencing gives the key (built from the
    // frame's bytes) and the entry; id() and entry() give them without building the key.
    class EntryIterator {
    public:
        using value_type = std::pair<BoxKey, const Entry &>;
        using reference = value_type;
        using pointer = void;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        struct Arrow {
            value_type item;
            const value_type *operator->() const { return &item; }
        };
        EntryIterator() = default;
        value_type operator*() const;
        Arrow operator->() const { return {**this}; }
        EntryIterator &operator++() {
            ++m_at;
            skipRemoved();
            return *this;
        }
        EntryIterator operator++(int) {
            EntryIterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const EntryIterator &a, const EntryIterator &b) { return a.m_at == b.m_at; }
        quint32 id() const { return *m_at; }
        const Entry &entry() const;

    private:
        friend class Box;
        EntryIterator(const Box *box, const quint32 *at, const quint32 *end)
            : m_box(box), m_at(at), m_end(end) {
            skipRemoved();
        }
        void skipRemoved();
        const Box *m_box = nullptr;
        const quint32 *m_at = nullptr;
        const quint32 *m_end = nullptr;
    };

    // A view of the live entries in key order; valid until the box changes.
    class Entries {
    public:
        EntryIterator begin() const;
        EntryIterator end() const;
        qsizetype size() const;
        // The entry of a live key; throws std::out_of_range when the key is absent.
        const Entry &at(const BoxKey &key) const;

    private:
        friend class Box;
        explicit Entries(const Box *box) : m_box(box) {}
        const Box *m_box;
    };

    // What the open found when it had to cut a damaged data file back to its last good frame.
    // The file as found is kept beside the box first (keptCopy), so nothing is lost silently.
    struct Damage {
        qint64 goodEnd = 0;      // the frames before this offset were kept
        qint64 droppedBytes = 0; // what the cut removed from the data file
        QString reason;          // why the frame at goodEnd is bad
        QString keptCopy;        // path of the file as it was found
        // The good frames after the damage whose keys the box did not hold, taken back into
        // the box (keys the box held win).
        qsizetype recoveredEntries = 0;
    };

    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    const QString &name() const { return m_name; } // lower-cased
    const CodecRegistry &codecs() const { return m_codecs; }
    bool isOpen() const { return m_open; }

    BoxValue get(const BoxKey &key) const;
    bool contains(const BoxKey &key) const;
    qsizetype length() const;
    QList<BoxKey> keys() const;
    QList<BoxValue> values() const;
    // Every live entry in key order, without decoding values.
    Entries entries() const;
    // The id of a live key's entry; while a listener is told about a removal, also of the key
    // removed. Ids are dense (below entryIdLimit()) and reused only after a key is gone.
    std::optional<quint32> entryId(const BoxKey &key) const;
    quint32 entryIdLimit() const { return m_index.idLimit(); }
    // The entry with this id when it holds a live key; null otherwise (free, removed, or beyond
    // entryIdLimit()). A walk by id sees every key that stays put, in no particular order.
    const Entry *liveEntry(quint32 id) const;
    // The key of an entry by id (live, or removed and being told about), built from its frame.
    BoxKey keyOf(quint32 id) const;
    // Key order of two entries by id, as BoxKey's operator< orders their keys.
    bool keyLess(quint32 a, quint32 b) const;
    // The value of an entry of this box, read from its bytes.
    BoxValue valueOf(const BoxKey &key, const Entry &entry) const;
    // The entry's value built anew from its bytes: nothing of the box changes (no record is
    // remembered or bound), so another thread may do it while this one only reads.
    BoxValue decodeValue(const Entry &entry) const;
    // The stored bytes of an entry's value (starting with its code), for a look at single fields
    // without building the value (RecordPeek); valid until the box is compacted, cleared or closed.
    std::pair<const char *, qsizetype> valueBytes(const Entry &entry) const;

    void put(const BoxKey &key, BoxValue value);
    void putMany(const std::vector<std::pair<BoxKey, BoxValue>> &entries);
    void remove(const BoxKey &key);
    void removeMany(const QList<BoxKey> &keys);
    int clear();
    void compact();
    void close();

    int addListener(Listener listener);
    void removeListener(int id);

    // Diagnostics for tools and tests.
    int obsoleteFrames() const { return m_obsolete; }
    qint64 writeOffset() const { return m_writeOffset; }
    qint64 largestIntKey() const { return m_index.largestIntKey(); }
    QString dataPath() const;
    // Set when this open found damage (not a merely torn last frame) and cut it off.
    const std::optional<Damage> &damage() const { return m_damage; }
    // Makes the next append fail with the given error, as a full disk would.
    // systemError: the error number the refusal carries (0: a failure of another kind).
    void failNextAppendForTesting(const QString &error, int systemError = 0) {
        m_injectedFailure = error;
        m_injectedErrno = systemError;
    }

private:
    friend class BoxStore;
    Box(BoxStore *store, QString directory, QString name, const CodecRegistry &codecs);
    void open();
    QString filePath(const char *extension) const;
    void ensureOpen() const;
    struct Change {
        BoxKey key;
        std::optional<Entry> before;
        std::weak_ptr<BoxObject> beforeHandedOut;
    };
    static constexpr quint32 kNoId = BoxIndex::kNoId;
    void removeEntry(quint32 id);
    void resetIndex();
    // The ids in key order (see BoxIndex::order).
    const std::vector<quint32> &order() const;
    void rememberHandedOut(quint32 id, const BoxValue &value);
    BoxValue handedOut(quint32 id) const;
    void write(const std::vector<std::pair<BoxKey, const BoxValue *>> &ops);
    void rollback(std::vector<Change> &undo);
    void notify(const BoxKey &key, const BoxValue *before, const BoxValue *after);
    bool isBound(const BoxValue &value) const;
    void bind(const BoxValue &value, const BoxKey &key);
    void unbind(const BoxValue &value, const BoxKey &key);
    void checkBinding(const std::vector<std::pair<BoxKey, const BoxValue *>> &ops) const;
    void compactIfNeeded();
    void reopenDataFile();
    void emptyDataFile();
    struct Recovered {
        std::unique_ptr<char[]> block; // the frames, one after the other
        qint64 bytes = 0;
        std::vector<quint32> frames; // their lengths
    };
    Recovered framesAfterDamage(const ScanResult &scan) const;
    void appendRecovered(Recovered recovered);
    QString keepDamagedCopy(const QString &dataPath);
    // The entry's value without handing it out (no binding, not remembered).
    BoxValue peekValue(quint32 id) const;
    BoxValue valueOfId(const BoxKey &key, quint32 id) const;
    void unbindEntry(quint32 id, const BoxKey &key);

    BoxStore *m_store;
    QString m_directory;
    QString m_name;
    const CodecRegistry &m_codecs;
    bool m_open = false;
    bool m_compacting = false;
    // The index (see docs/architecture.md): one small entry per key, the key kept only as its
    // frame's bytes.
    BoxIndex m_index;
    // Records read or written while anyone holds them, by entry id: reads hand out the same object.
    mutable std::unordered_map<quint32, std::weak_ptr<BoxObject>> m_handedOut;
    mutable size_t m_handedOutPruneAt = 1024;
    // The key a listener is being told about, and its entry id (see entryId()).
    const BoxKey *m_notifyKey = nullptr;
    quint32 m_notifyId = kNoId;
    int m_obsolete = 0;
    qint64 m_writeOffset = 0;
    DataFile m_data;
    LockFile m_lock;
    QByteArray m_buffer;
    // The bytes the entries' frames point into: the data file as mapped at open (until a
    // compaction gathers its live frames into a block, or a clear), then one block per append.
    std::unique_ptr<FileBytes> m_mapped;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    // Appends go into the last block while they fit (it was made for appends, with room to spare).
    char *m_appendAt = nullptr;
    qint64 m_appendRoom = 0;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListenerId = 1;
    std::optional<QString> m_injectedFailure;
    int m_injectedErrno = 0;
    std::optional<Damage> m_damage;
};

} // namespace quorix::store

#pragma once
// One open box: an ordered in-memory index of every live key over an append-only file of
// frames. Reads come from memory; each write operation appends one buffer. Not thread-safe:
// a box belongs to the thread that opened it.

#include "BoxFiles.h"
#include "BoxKey.h"
#include "BoxValue.h"

#include <QList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorix::store {

class BoxStore;
class CodecRegistry;

class Box {
public:
    // Called for every key a write, rollback or clear changes; null before means the key was
    // absent, null after means it was removed.
    using Listener = std::function<void(const BoxKey &key, const BoxValue *before, const BoxValue *after)>;

    // One live key. Its value is not kept decoded: `frame` points at the frame's bytes in a block
    // the box owns (the data file as read at open, or the bytes of a later append), and the
    // value is read from them when asked for. A record read that way is remembered weakly, so
    // while anyone holds it, reads hand out that same object.
    struct Entry {
        qint64 offset = -1;          // where its frame starts in the data file
        quint32 length = 0;          // the frame's length
        const char *frame = nullptr; // null only while a write is applied and not yet appended
        BoxValue pending;            // the value of such a write
        mutable std::weak_ptr<BoxObject> handedOut;
    };

    // What the open found when it had to cut a damaged data file back to its last good frame.
    // The file as found is kept beside the box first (keptCopy), so nothing is lost silently.
    struct Damage {
        qint64 goodEnd = 0;      // the frames before this offset were kept
        qint64 droppedBytes = 0; // what the cut removed from the data file
        QString reason;          // why the frame at goodEnd is bad
        QString keptCopy;        // path of the file as it was found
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
    // Every live entry in key order, without copying or decoding.
    const std::map<BoxKey, Entry> &entries() const;
    // The value of an entry of this box, read from its bytes.
    BoxValue valueOf(const BoxKey &key, const Entry &entry) const;
    // The entry's value built anew from its bytes: nothing of the box changes (no record is
    // remembered or bound), so another thread may do it while this one only reads.
    BoxValue decodeValue(const Entry &entry) const;
    // The stored bytes of an entry's value (starting with its code), for a look at single fields
    // without building the value (RecordPeek). Null while a write of it is pending; valid until
    // the box is compacted, cleared or closed.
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
    qint64 largestIntKey() const { return m_largestIntKey; }
    QString dataPath() const;
    // Set when this open found damage (not a merely torn last frame) and cut it off.
    const std::optional<Damage> &damage() const { return m_damage; }
    // Makes the next append fail with the given error, as a full disk would.
    void failNextAppendForTesting(const QString &error) { m_injectedFailure = error; }

private:
    friend class BoxStore;
    Box(BoxStore *store, QString directory, QString name, const CodecRegistry &codecs);
    void open();
    QString filePath(const char *extension) const;
    void ensureOpen() const;
    struct Change {
        BoxKey key;
        std::optional<Entry> before;
    };
    void write(const std::vector<std::pair<BoxKey, const BoxValue *>> &ops);
    void apply(const BoxKey &key, const BoxValue *value, std::vector<Change> *undo, bool notify);
    void rollback(std::vector<Change> &undo);
    void notify(const BoxKey &key, const BoxValue *before, const BoxValue *after);
    bool isBound(const BoxValue &value) const;
    void bind(const BoxValue &value, const BoxKey &key);
    void unbind(const BoxValue &value, const BoxKey &key);
    void checkBinding(const std::vector<std::pair<BoxKey, const BoxValue *>> &ops) const;
    void compactIfNeeded();
    void reopenDataFile();
    QString keepDamagedCopy(const QString &dataPath);
    // The entry's value without handing it out (no binding, not remembered).
    BoxValue peekValue(const Entry &entry) const;
    void unbindEntry(const Entry &entry, const BoxKey &key);
    void rebindEntry(const Entry &entry, const BoxKey &key);

    BoxStore *m_store;
    QString m_directory;
    QString m_name;
    const CodecRegistry &m_codecs;
    bool m_open = false;
    bool m_compacting = false;
    std::map<BoxKey, Entry> m_index;
    int m_obsolete = 0;
    qint64 m_largestIntKey = -1;
    qint64 m_writeOffset = 0;
    DataFile m_data;
    LockFile m_lock;
    QByteArray m_buffer;
    // The bytes the entries' frames point into: the data file as read at open (after a
    // compaction: its live frames), then one block per append.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    // Appends go into the last block while they fit (it was made for appends, with room to spare).
    char *m_appendAt = nullptr;
    qint64 m_appendRoom = 0;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListenerId = 1;
    std::optional<QString> m_injectedFailure;
    std::optional<Damage> m_damage;
};

} // namespace quorix::store

#include "Box.h"

#include "BoxError.h"
#include "BoxObject.h"
#include "BoxStore.h"
#include "FrameSalvage.h"
#include "FrameScanner.h"
#include "StoreLog.h"
#include "ValueCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace quorix::store {

namespace {
// Compaction collects frames up to this many bytes before each write to the new file.
constexpr qsizetype kCopyBufferSize = 64000;
constexpr qsizetype kInitialWriteBuffer = 4096;
// A write buffer that has grown past this is given up after the write instead of being kept for
// the next one.
constexpr qsizetype kKeptWriteBuffer = 1 << 20;
// The smallest block allocated for appended frames. A larger batch gets a block of exactly its own
// size, so the frames of one write lie end to end in memory.
constexpr qint64 kAppendBlock = 64 * 1024;
} // namespace

Box::Box(BoxStore *store, QString directory, QString name, const CodecRegistry &codecs)
    : m_store(store), m_directory(std::move(directory)), m_name(std::move(name)), m_codecs(codecs) {}

// close() throws on a box that is not open, and no exception may leave a destructor, hence both
// the test and the catch.
Box::~Box() {
    try {
        if (m_open)
            close();
    } catch (...) {
    }
}

QString Box::filePath(const char *extension) const {
    return m_directory + QLatin1Char('/') + m_name + QLatin1String(extension);
}

QString Box::dataPath() const {
    return filePath(".vesk");
}

// Names the copy after the current second; if that name is taken, "-2", "-3" and so on are added.
// open() calls this before it truncates the data file, so a throw from here leaves the file uncut.
QString Box::keepDamagedCopy(const QString &dataPath) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = dataPath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = dataPath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // Copied under a temporary name and renamed, so a copy under the final name is complete.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial copy left from an earlier attempt has to go
    // first.
    QFile::remove(partial);
    if (!QFile::copy(dataPath, partial))
        throw BoxError(QStringLiteral("The data file is damaged at its end, and a copy of it cannot be kept "
                                      "(%1); it was left as it is.")
                           .arg(partial));
    {
        // The bytes are synced before the rename gives the copy its final name.
        QFile copy(partial);
        if (copy.open(QIODevice::ReadWrite)) {
#ifndef Q_OS_WIN
            ::fdatasync(copy.handle());
#endif
        }
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(),
                            ec);
    if (ec) {
        QFile::remove(partial);
        throw BoxError(QStringLiteral("The data file is damaged at its end, and a copy of it cannot be kept "
                                      "(%1: %2); it was left as it is.")
                           .arg(target, QString::fromStdString(ec.message())));
    }
    return target;
}

void Box::ensureOpen() const {
    if (!m_open)
        throw BoxError(kBoxClosed);
}

// ---- the index ---------------------------------------------------------------------------

void Box::resetIndex() {
    m_index.reset();
    m_handedOut.clear();
    m_handedOutPruneAt = 1024;
}

void Box::removeEntry(quint32 id) {
    m_index.remove(id);
    m_handedOut.erase(id);
}

// Remembers a record weakly, so that later reads return the same object without keeping it alive.
// A value that is no record replaces whatever was remembered for the id.
void Box::rememberHandedOut(quint32 id, const BoxValue &value) {
    if (!value.isRecord()) {
        m_handedOut.erase(id);
        return;
    }
    m_handedOut[id] = value.toRecord();
    // Clears out expired references now and then. If 900 of 1024 are still alive, the next pass
    // comes at 1800, so a box with many held records is not swept at every read.
    if (m_handedOut.size() >= m_handedOutPruneAt) {
        std::erase_if(m_handedOut, [](const auto &item) { return item.second.expired(); });
        m_handedOutPruneAt = std::max<size_t>(1024, m_handedOut.size() * 2);
    }
}

// Returns a null value both when nothing was handed out for the id and when the record has since
// been destroyed.
BoxValue Box::handedOut(quint32 id) const {
    if (m_handedOut.empty())
        return {};
    auto it = m_handedOut.find(id);
    if (it == m_handedOut.end())
        return {};
    if (auto record = it->second.lock())
        return BoxValue(std::move(record));
    return {};
}

Box::EntryIterator::value_type Box::EntryIterator::operator*() const {
    return {m_box->keyOf(*m_at), m_box->m_index.at(*m_at)};
}

const Box::Entry &Box::EntryIterator::entry() const {
    return m_box->m_index.at(*m_at);
}

void Box::EntryIterator::skipRemoved() {
    while (m_at != m_end && !m_box->m_index.isLive(*m_at))
        ++m_at;
}

const std::vector<quint32> &Box::order() const {
    // A removed key being told about keeps its id, so that entryId() still answers it.
    return m_index.order(m_notifyId);
}

Box::EntryIterator Box::Entries::begin() const {
    const std::vector<quint32> &order = m_box->order();
    return EntryIterator(m_box, order.data(), order.data() + order.size());
}

Box::EntryIterator Box::Entries::end() const {
    const std::vector<quint32> &order = m_box->order();
    const quint32 *data = order.data() + order.size();
    return EntryIterator(m_box, data, data);
}

qsizetype Box::Entries::size() const {
    return m_box->m_index.live();
}

const Box::Entry &Box::Entries::at(const BoxKey &key) const {
    const quint32 id = m_box->m_index.find(key);
    if (id == kNoId)
        throw std::out_of_range("no such key in the box");
    return m_box->m_index.at(id);
}

std::optional<quint32> Box::entryId(const BoxKey &key) const {
    const quint32 id = m_index.find(key);
    if (id != kNoId)
        return id;
    if (m_notifyKey && *m_notifyKey == key && m_notifyId != kNoId)
        return m_notifyId;
    return std::nullopt;
}

const Box::Entry *Box::liveEntry(quint32 id) const {
    return m_index.liveEntry(id);
}

BoxKey Box::keyOf(quint32 id) const {
    ensureOpen();
    return m_index.keyOf(id);
}

bool Box::keyLess(quint32 a, quint32 b) const {
    ensureOpen();
    return m_index.keyLess(a, b);
}

// ---- opening -----------------------------------------------------------------------------

void Box::open() {
    if (!QDir().mkpath(m_directory))
        throw BoxError(
            QStringLiteral("Cannot create the directory %1 for box \"%2\".").arg(m_directory, m_name));

    // The lock comes first: cleaning up compaction files of a box that another process has
    // open would destroy its work in progress.
    m_lock.acquire(filePath(".lock"), m_name);
    try {
        const QString data = filePath(".vesk");
        const QString compacted = filePath(".veskc");
        const bool hasData = QFile::exists(data);
        if (QFile::exists(compacted)) {
            if (hasData) {
                QFile::remove(compacted);
            } else {
                qCInfo(lcStore) << "Restoring compacted file.";
                std::error_code ec;
                std::filesystem::rename(QFile::encodeName(compacted).toStdString(),
                                        QFile::encodeName(data).toStdString(), ec);
                if (ec)
                    throw BoxError(QStringLiteral("Cannot restore %1: %2")
                                       .arg(compacted, QString::fromStdString(ec.message())));
            }
        }
        m_data.open(data);

        ScanResult scan;
        bool zerosOnly = false;
        {
            // The file is mapped (read once, where the platform cannot map it): the entries point
            // into it until a compaction gathers the live frames into a block of their own. Only
            // this box writes the file (it holds the lock), it only appends past the mapped bytes
            // and it never truncates below a live frame (a clear replaces the file instead).
            std::unique_ptr<FileBytes> bytes = FileBytes::load(data);
            const char *base = bytes->data();
            const qint64 size = bytes->size();
            // Every frame is checked (checksum, key, and its value as reading it would), but
            // neither keys nor values are built: entries point at their frames.
            scan = scanFrames(
                base, size, m_codecs,
                [this, base](ScannedFrame &frame) {
                    if (m_index.load(base + frame.offset, frame.offset, frame.length, frame.deletion))
                        ++m_obsolete;
                },
                ScanMode::Check);
            m_index.finishLoading();
            m_writeOffset = size;
            if (!scan.complete) {
                const char *tail = base + scan.goodEnd;
                zerosOnly = std::all_of(tail, base + size, [](char c) { return c == 0; });
            }
            // In key order when it opens (finishLoading sorts), so that walks of a box nobody
            // writes to change nothing (another thread may walk it meanwhile, see
            // LocalStoreManager::openRestInBackground).
            m_mapped = std::move(bytes);
        }
        if (!scan.complete) {
            qCWarning(lcStore) << "Recovering corrupted box." << m_name << "at offset" << scan.goodEnd << ":"
                               << scan.badReason;
            // An append cut short by a crash leaves a frame that runs past the end (or zeros
            // where the file system extended it); cutting that off loses nothing that was ever
            // written whole. Anything else is damage to data that was: the file as found is
            // kept beside the box before the cut, and the box reports it.
            if (!scan.torn && !zerosOnly) {
                Damage damage;
                damage.goodEnd = scan.goodEnd;
                damage.droppedBytes = m_writeOffset - scan.goodEnd;
                damage.reason = scan.badReason;
                damage.keptCopy = keepDamagedCopy(data);
                qCWarning(lcStore).noquote() << "Box" << m_name << "was damaged at offset" << scan.goodEnd
                                             << "; the file as found is kept in" << damage.keptCopy;
                m_damage = std::move(damage);
            }
            // The good frames after the damage (those the copy holds past the cut) whose keys the
            // box does not hold come back once the file is cut; taken before the cut, which
            // takes their bytes out of the mapping.
            Recovered recovered = m_damage ? framesAfterDamage(scan) : Recovered{};
            m_data.truncate(scan.goodEnd);
            m_writeOffset = scan.goodEnd;
            if (!recovered.frames.empty())
                appendRecovered(std::move(recovered));
        }
        m_open = true;
    } catch (const BoxError &e) {
        resetIndex();
        m_blocks.clear();
        m_mapped.reset();
        m_data.close();
        m_lock.release(true);
        throw BoxError(QStringLiteral("Cannot open box \"%1\": %2").arg(m_name, e.message()));
    }
}

Box::Recovered Box::framesAfterDamage(const ScanResult &scan) const {
    Recovered out;
    const char *base = m_mapped->data();
    const Salvage later = salvageAfter(base, m_mapped->size(), m_codecs, scan);
    // What the frames after the damage leave (the later frame of a key wins, a deletion removes
    // it), less the keys the box holds: those win.
    BoxIndex after;
    for (const SalvagedFrame &frame : later.frames)
        after.load(base + frame.offset, frame.offset, frame.length, frame.deletion);
    after.finishLoading();
    qint64 total = 0;
    std::vector<quint32> taken;
    for (const quint32 id : after.order()) {
        if (!after.isLive(id) || m_index.find(BoxIndex::keyBytesOf(after.at(id).frame)) != kNoId)
            continue;
        taken.push_back(id);
        total += after.at(id).length;
    }
    if (taken.empty())
        return out;
    out.block.reset(new char[size_t(total)]);
    qint64 at = 0;
    for (const quint32 id : taken) {
        const Entry &entry = after.at(id);
        std::memcpy(out.block.get() + at, entry.frame, entry.length);
        out.frames.push_back(entry.length);
        at += entry.length;
    }
    out.bytes = total;
    return out;
}

void Box::appendRecovered(Recovered recovered) {
    // Frames copied byte for byte, in one append; a failure leaves the box as cut (the copy
    // still has them, for quorix-box salvage).
    try {
        m_data.writeAt(m_writeOffset, recovered.block.get(), recovered.bytes);
    } catch (const BoxError &e) {
        qCWarning(lcStore).noquote() << "Box" << m_name
                                     << ": the frames after the damage could not be taken back:"
                                     << e.message();
        return;
    }
    char *block = recovered.block.get();
    qint64 at = 0;
    for (const quint32 length : recovered.frames) {
        Entry entry;
        entry.offset = m_writeOffset + at;
        entry.length = length;
        entry.frame = block + at;
        m_index.insert(entry);
        at += length;
    }
    m_writeOffset += recovered.bytes;
    m_blocks.push_back(std::move(recovered.block));
    m_index.order(); // in key order when it opens, as after any open
    m_damage->recoveredEntries = qsizetype(recovered.frames.size());
    qCWarning(lcStore).noquote() << "Box" << m_name << ":" << recovered.frames.size()
                                 << "entries after the damage were taken back from" << m_damage->keptCopy;
}

// ---- reading -----------------------------------------------------------------------------

BoxValue Box::peekValue(quint32 id) const {
    BoxValue held = handedOut(id);
    if (!held.isNull())
        return held;
    return decodeValue(m_index.at(id));
}

BoxValue Box::decodeValue(const Entry &entry) const {
    // The 8 bytes taken off are the four before the key and the four at the end of the frame. The
    // key has to be read to get to the value.
    ValueReader reader(entry.frame + 4, qsizetype(entry.length) - 8, m_codecs);
    reader.readKey();
    return reader.atEnd() ? BoxValue() : reader.readValue();
}

BoxValue Box::valueOfId(const BoxKey &key, quint32 id) const {
    BoxValue held = handedOut(id);
    if (!held.isNull())
        return held;
    BoxValue value = decodeValue(m_index.at(id));
    if (value.isRecord()) {
        const_cast<Box *>(this)->bind(value, key);
        const_cast<Box *>(this)->rememberHandedOut(id, value);
    }
    return value;
}

BoxValue Box::valueOf(const BoxKey &key, const Entry &entry) const {
    const quint32 id = m_index.idOf(entry);
    if (id == kNoId)
        return decodeValue(entry);
    return valueOfId(key, id);
}

// Gives the encoded value without decoding it. With a number key, a frame of 30 bytes holds 30 - 8
// - 5 = 17 bytes of value. The pointer is good until compact(), clear() or close() drops the
// block.
std::pair<const char *, qsizetype> Box::valueBytes(const Entry &entry) const {
    if (!entry.frame)
        return {nullptr, 0};
    const char *p = entry.frame + 4;
    const char *end = entry.frame + entry.length - 4;
    p += quint8(*p) == 0 ? 5 : 2 + quint8(p[1]);
    return {p, end - p};
}

BoxValue Box::get(const BoxKey &key) const {
    ensureOpen();
    const quint32 id = m_index.find(key);
    return id == kNoId ? BoxValue() : valueOfId(key, id);
}

bool Box::contains(const BoxKey &key) const {
    ensureOpen();
    return m_index.find(key) != kNoId;
}

qsizetype Box::length() const {
    ensureOpen();
    return m_index.live();
}

QList<BoxKey> Box::keys() const {
    ensureOpen();
    QList<BoxKey> out;
    out.reserve(m_index.live());
    for (auto it = entries().begin(), end = entries().end(); it != end; ++it)
        out.append(keyOf(it.id()));
    return out;
}

QList<BoxValue> Box::values() const {
    ensureOpen();
    QList<BoxValue> out;
    out.reserve(m_index.live());
    for (auto it = entries().begin(), end = entries().end(); it != end; ++it)
        out.append(valueOfId(keyOf(it.id()), it.id()));
    return out;
}

Box::Entries Box::entries() const {
    ensureOpen();
    return Entries(this);
}

// ---- writing -----------------------------------------------------------------------------

void Box::put(const BoxKey &key, BoxValue value) {
    // The parameter lives until write() returns, so passing its address is enough.
    write({{key, &value}});
}

// The whole batch is one append: if that fails, none of its entries stays in the index. The values
// are passed by pointer, not copied.
void Box::putMany(const std::vector<std::pair<BoxKey, BoxValue>> &entries) {
    std::vector<std::pair<BoxKey, const BoxValue *>> ops;
    ops.reserve(entries.size());
    for (const auto &[key, value] : entries)
        ops.emplace_back(key, &value);
    write(ops);
}

void Box::remove(const BoxKey &key) {
    removeMany({key});
}

void Box::removeMany(const QList<BoxKey> &keys) {
    ensureOpen();
    std::vector<std::pair<BoxKey, const BoxValue *>> ops;
    std::unordered_set<quint32> seen;
    for (const BoxKey &key : keys) {
        // Only live keys get a deletion frame, and each only once.
        const quint32 id = m_index.find(key);
        if (id == kNoId || !seen.insert(id).second)
            continue;
        ops.emplace_back(key, nullptr);
    }
    write(ops);
}

// Only records whose codec asks for it are tied to a box; generic records never are.
bool Box::isBound(const BoxValue &value) const {
    if (!value.isRecord())
        return false;
    const auto record = value.toRecord();
    if (!record || dynamic_cast<const GenericRecord *>(record.get()))
        return false;
    const RecordCodec *codec = m_codecs.forObject(*record);
    return codec && codec->boundToBox;
}

// Gives the record a plain pointer back to the box, which close() has to clear for records that
// outlive it.
void Box::bind(const BoxValue &value, const BoxKey &key) {
    if (!isBound(value))
        return;
    auto record = value.toRecord();
    record->m_box = this;
    record->m_key = key;
}

void Box::unbind(const BoxValue &value, const BoxKey &key) {
    if (!value.isRecord())
        return;
    auto record = value.toRecord();
    // Leaves the record alone if it has meanwhile been tied to another box or key.
    if (record && record->m_box == this && record->m_key == key)
        record->m_box = nullptr;
}

// Only a record that is still held can need this, so nothing is decoded for it.
void Box::unbindEntry(quint32 id, const BoxKey &key) {
    BoxValue held = handedOut(id);
    if (!held.isNull())
        unbind(held, key);
}

// Runs before write() changes anything, so a refused batch leaves no trace. Storing a record again
// under its own key is allowed, and so is repeating that pair within one batch.
void Box::checkBinding(const std::vector<std::pair<BoxKey, const BoxValue *>> &ops) const {
    std::unordered_map<const BoxObject *, const BoxKey *> placed;
    for (const auto &op : ops) {
        const BoxKey &key = op.first;
        const BoxValue *value = op.second;
        if (!value || !isBound(*value))
            continue;
        const auto record = value->toRecord();
        const bool elsewhere = record->m_box && (record->m_box != this || !(record->m_key == key));
        const auto [at, first] = placed.emplace(record.get(), &key);
        // For a batch that puts one object under keys 1 and 2, the second emplace finds key 1 and
        // this throws.
        if (elsewhere || (!first && !(*at->second == key)))
            throw BoxError(QStringLiteral("The same record object cannot be stored under two keys or in two "
                                          "boxes (box \"%1\", key %2).")
                               .arg(m_name, key.describe()));
    }
}

// A listener removed during the round is still called from this copy, and one added during it
// waits for the next change.
void Box::notify(const BoxKey &key, const BoxValue *before, const BoxValue *after) {
    // A listener may remove itself or others while being called.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        listener(key, before, after);
}

void Box::rollback(std::vector<Change> &undo) {
    for (auto change = undo.rbegin(); change != undo.rend(); ++change) {
        const quint32 id = m_index.find(change->key);
        std::optional<BoxValue> current;
        if (id != kNoId) {
            current = peekValue(id);
            unbindEntry(id, change->key);
        }
        BoxValue restored;
        quint32 notifyId = id;
        if (change->before) {
            quint32 back = id;
            if (back == kNoId)
                back = m_index.insert(*change->before);
            else
                m_index.repoint(back, *change->before);
            m_handedOut.erase(back);
            if (auto record = change->beforeHandedOut.lock()) {
                m_handedOut[back] = change->beforeHandedOut;
                bind(BoxValue(std::move(record)), change->key);
            }
            restored = peekValue(back);
            notifyId = back;
        } else if (id != kNoId) {
            removeEntry(id);
        }
        m_notifyKey = &change->key;
        m_notifyId = notifyId;
        notify(change->key, current ? &*current : nullptr, change->before ? &restored : nullptr);
        m_notifyKey = nullptr;
        m_notifyId = kNoId;
    }
}

void Box::write(const std::vector<std::pair<BoxKey, const BoxValue *>> &ops) {
    ensureOpen();
    if (ops.empty())
        return;
    checkBinding(ops);

    // Serialise first: a value that cannot be encoded must fail before anything changes.
    if (m_buffer.capacity() < kInitialWriteBuffer)
        m_buffer.reserve(kInitialWriteBuffer);
    m_buffer.resize(0);
    std::vector<quint32> lengths;
    lengths.reserve(ops.size());
    ValueWriter writer(m_buffer, m_codecs);
    for (const auto &[key, value] : ops)
        lengths.push_back(writer.writeFrame(key, value));

    // The frames go into memory first (the entries point at them, and the keys are read from
    // them); when the file write fails, that room is simply used by the next write.
    char *const appendBefore = m_appendAt;
    const qint64 roomBefore = m_appendRoom;
    if (m_appendRoom < m_buffer.size()) {
        const qint64 size = std::max<qint64>(kAppendBlock, m_buffer.size());
        m_blocks.emplace_back(new char[size_t(size)]);
        m_appendAt = m_blocks.back().get();
        m_appendRoom = size;
    }
    std::memcpy(m_appendAt, m_buffer.constData(), size_t(m_buffer.size()));
    const char *base = m_appendAt;
    m_appendAt += m_buffer.size();
    m_appendRoom -= m_buffer.size();

    // The index changes at once, so a read right after the write sees it.
    const int obsoleteBefore = m_obsolete;
    const qint64 largestBefore = m_index.largestIntKey();
    std::vector<Change> undo;
    undo.reserve(ops.size());
    qint64 at = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const BoxKey &key = ops[i].first;
        const BoxValue *value = ops[i].second;
        const quint32 id = m_index.find(key);
        Change change{key, std::nullopt, {}};
        BoxValue beforeValue;
        if (id != kNoId) {
            if (!m_listeners.empty())
                beforeValue = peekValue(id);
            change.before = m_index.at(id);
            if (auto it = m_handedOut.find(id); it != m_handedOut.end())
                change.beforeHandedOut = it->second;
            ++m_obsolete;
            unbindEntry(id, key);
        }
        quint32 notifyId = id;
        if (value) {
            Entry entry;
            entry.offset = m_writeOffset + at;
            entry.length = lengths[i];
            entry.frame = base + at;
            if (id == kNoId)
                notifyId = m_index.insert(entry);
            else
                m_index.repoint(id, entry);
            bind(*value, key);
            rememberHandedOut(notifyId, *value);
        } else if (id != kNoId) {
            removeEntry(id);
        }
        at += lengths[i];
        m_notifyKey = &key;
        m_notifyId = notifyId;
        notify(key, change.before ? &beforeValue : nullptr, value);
        m_notifyKey = nullptr;
        m_notifyId = kNoId;
        undo.push_back(std::move(change));
    }

    try {
        if (m_injectedFailure) {
            const QString error = *m_injectedFailure;
            m_injectedFailure.reset();
            throw BoxError(error, m_injectedErrno);
        }
        m_data.writeAt(m_writeOffset, m_buffer.constData(), m_buffer.size());
    } catch (const BoxError &) {
        rollback(undo);
        m_obsolete = obsoleteBefore;
        m_index.setLargestIntKey(largestBefore);
        if (appendBefore && appendBefore + roomBefore == m_appendAt + m_appendRoom) {
            m_appendAt = appendBefore;
            m_appendRoom = roomBefore;
        }
        throw;
    }

    m_writeOffset += m_buffer.size();
    if (m_buffer.capacity() > kKeptWriteBuffer)
        m_buffer = QByteArray();

    m_index.releaseRemoved();
    compactIfNeeded();
}

void Box::compactIfNeeded() {
    const double live = double(m_index.live());
    if (m_obsolete > 60 && double(m_obsolete) / live > 0.15)
        compact();
}

// Takes the append position from the real file size, whether the compacted file or the old one is
// in place.
void Box::reopenDataFile() {
    m_data.open(filePath(".vesk"));
    m_writeOffset = m_data.size();
}

void Box::compact() {
    ensureOpen();
    if (m_obsolete == 0 || m_compacting)
        return;
    m_compacting = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_compacting};

    std::vector<std::pair<qint64, Entry *>> frames;
    frames.reserve(size_t(m_index.live()));
    m_index.forEachLiveEntry([&frames](Entry &entry) { frames.emplace_back(entry.offset, &entry); });
    std::sort(frames.begin(), frames.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    const QString dataPath = filePath(".vesk");
    const QString compactPath = filePath(".veskc");
    QFile out(compactPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw BoxError(QStringLiteral("Could not compact box: %1").arg(out.errorString()));

    auto fail = [&](const QString &why) {
        out.close();
        QFile::remove(compactPath);
        throw BoxError(QStringLiteral("Could not compact box: %1").arg(why));
    };

    // The live frames are in memory, byte for byte what the file holds: they are written from there.
    QByteArray pending;
    pending.reserve(kCopyBufferSize * 2);
    for (const auto &[offset, entry] : frames) {
        pending.append(entry->frame, entry->length);
        if (pending.size() >= kCopyBufferSize) {
            if (out.write(pending) != pending.size())
                fail(out.errorString());
            pending.resize(0);
        }
    }
    if (!pending.isEmpty() && out.write(pending) != pending.size())
        fail(out.errorString());
    // The compacted file replaces the only copy of the data: it must be on disk before the rename.
    if (!out.flush())
        fail(out.errorString());
#ifndef Q_OS_WIN
    ::fdatasync(out.handle());
#endif
    out.close();

    m_data.close();
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(compactPath).toStdString(),
                            QFile::encodeName(dataPath).toStdString(), ec);
    if (ec) {
        QFile::remove(compactPath);
        reopenDataFile();
        throw BoxError(QStringLiteral("Could not compact box: %1").arg(QString::fromStdString(ec.message())));
    }
    reopenDataFile();

    qint64 offset = 0;
    for (auto &[old, entry] : frames) {
        entry->offset = offset;
        offset += entry->length;
    }
    m_obsolete = 0;

    // Memory follows the file: one block of the live frames, and the old blocks (with every
    // obsolete frame) go. Records handed out own their data, so nothing points into them; the
    // removed entries the order still names are dropped first, as their frames go too.
    std::unique_ptr<char[]> block(new char[size_t(std::max<qint64>(offset, 1))]);
    for (auto &[old, entry] : frames) {
        std::memcpy(block.get() + entry->offset, entry->frame, entry->length);
        entry->frame = block.get() + entry->offset;
    }
    m_index.dropRemoved();
    m_blocks.clear();
    m_mapped.reset();
    m_blocks.push_back(std::move(block));
    m_appendAt = nullptr;
    m_appendRoom = 0;
}

void Box::emptyDataFile() {
    if (!m_mapped || !m_mapped->isMapped()) {
        m_data.truncate(0);
        return;
    }
    // Entries still point into the mapped file and the listeners read them: cutting that file
    // would pull the bytes away, so an empty file takes its place (the old one lives on, unnamed,
    // until it is unmapped). Cut short, this leaves an empty compaction file the next open drops.
    const QString compactPath = filePath(".veskc");
    {
        QFile out(compactPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw BoxError(QStringLiteral("Could not clear box: %1").arg(out.errorString()));
    }
    m_data.close();
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(compactPath).toStdString(),
                            QFile::encodeName(filePath(".vesk")).toStdString(), ec);
    if (ec) {
        QFile::remove(compactPath);
        reopenDataFile();
        throw BoxError(QStringLiteral("Could not clear box: %1").arg(QString::fromStdString(ec.message())));
    }
    reopenDataFile();
}

int Box::clear() {
    ensureOpen();
    emptyDataFile();
    m_writeOffset = 0;
    // Told in key order, with the entries still readable; then everything goes at once.
    const qsizetype count = m_index.live();
    const std::vector<quint32> removed = m_index.takeAllInOrder();
    m_obsolete = 0;
    for (quint32 id : removed) {
        const BoxKey key = keyOf(id);
        const BoxValue before = m_listeners.empty() ? BoxValue() : peekValue(id);
        unbindEntry(id, key);
        m_notifyKey = &key;
        m_notifyId = id;
        notify(key, &before, nullptr);
        m_notifyKey = nullptr;
        m_notifyId = kNoId;
    }
    resetIndex();
    m_blocks.clear();
    m_mapped.reset();
    m_appendAt = nullptr;
    m_appendRoom = 0;
    return int(count);
}

void Box::close() {
    ensureOpen();
    m_open = false;
    for (const auto &[id, held] : m_handedOut)
        if (auto record = held.lock())
            if (record->m_box == this)
                record->m_box = nullptr;
    resetIndex();
    m_blocks.clear();
    m_mapped.reset();
    m_appendAt = nullptr;
    m_appendRoom = 0;
    m_data.close();
    m_lock.release(true);
    m_listeners.clear();
    if (m_store)
        m_store->forget(this);
}

// The returned number is what removeListener() takes; numbers count up and do not pass to a later
// listener. Listeners are called in the order they were added.
int Box::addListener(Listener listener) {
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Box::removeListener(int id) {
    // An unknown id changes nothing.
    std::erase_if(m_listeners, [id](const auto &l) { return l.first == id; });
}

} // namespace quorix::store

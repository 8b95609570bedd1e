#include "Box.h"

#include "BoxError.h"
#include "BoxObject.h"
#include "BoxStore.h"
#include "FrameScanner.h"
#include "StoreLog.h"
#include "ValueCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace quorix::store {

namespace {
constexpr qsizetype kCopyBufferSize = 64000;
constexpr qsizetype kInitialWriteBuffer = 4096;
constexpr qsizetype kKeptWriteBuffer = 1 << 20;
constexpr qint64 kAppendBlock = 64 * 1024;
} // namespace

Box::Box(BoxStore *store, QString directory, QString name, const CodecRegistry &codecs)
    : m_store(store), m_directory(std::move(directory)), m_name(std::move(name)), m_codecs(codecs) {}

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

QString Box::keepDamagedCopy(const QString &dataPath) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = dataPath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = dataPath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // Copied under a temporary name and renamed, so a copy under the final name is complete.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(dataPath, partial))
        throw BoxError(QStringLiteral("The data file is damaged at its end, and a copy of it cannot be kept "
                                      "(%1); it was left as it is.")
                           .arg(partial));
    {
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
            OwnedBytes bytes = OwnedBytes::read(data);
            const char *base = bytes.data.get();
            // Every frame is checked (checksum, key, and its value as reading it would), but
            // values are not built: entries point at their frames in this block.
            scan = scanFrames(
                base, bytes.size, m_codecs,
                [this, base](ScannedFrame &frame) {
                    // Files are mostly written in key order, so the end is the usual place.
                    auto it = m_index.empty() || !(std::prev(m_index.end())->first < frame.key)
                                  ? m_index.find(frame.key)
                                  : m_index.end();
                    const bool inserted = it == m_index.end();
                    if (!inserted)
                        ++m_obsolete;
                    if (frame.deletion) {
                        if (!inserted)
                            m_index.erase(it);
                        return;
                    }
                    if (inserted)
                        it = m_index.emplace_hint(m_index.end(), std::move(frame.key), Entry{});
                    if (it->first.isInt())
                        m_largestIntKey = std::max<qint64>(m_largestIntKey, it->first.toInt());
                    Entry &entry = it->second;
                    entry.offset = frame.offset;
                    entry.length = frame.length;
                    entry.frame = base + frame.offset;
                },
                ScanMode::Check);
            m_writeOffset = bytes.size;
            if (!scan.complete) {
                const char *tail = base + scan.goodEnd;
                zerosOnly = std::all_of(tail, base + bytes.size, [](char c) { return c == 0; });
            }
            m_blocks.push_back(std::move(bytes.data));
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
            m_data.truncate(scan.goodEnd);
            m_writeOffset = scan.goodEnd;
        }
        m_open = true;
    } catch (const BoxError &e) {
        m_index.clear();
        m_blocks.clear();
        m_data.close();
        m_lock.release(true);
        throw BoxError(QStringLiteral("Cannot open box \"%1\": %2").arg(m_name, e.message()));
    }
}

BoxValue Box::peekValue(const Entry &entry) const {
    if (!entry.frame)
        return entry.pending;
    if (auto record = entry.handedOut.lock())
        return BoxValue(std::move(record));
    return decodeValue(entry);
}

BoxValue Box::decodeValue(const Entry &entry) const {
    if (!entry.frame)
        return entry.pending;
    ValueReader reader(entry.frame + 4, qsizetype(entry.length) - 8, m_codecs);
    reader.readKey();
    return reader.atEnd() ? BoxValue() : reader.readValue();
}

BoxValue Box::valueOf(const BoxKey &key, const Entry &entry) const {
    if (!entry.frame)
        return entry.pending;
    if (auto record = entry.handedOut.lock())
        return BoxValue(std::move(record));
    BoxValue value = peekValue(entry);
    if (value.isRecord()) {
        const_cast<Box *>(this)->bind(value, key);
        entry.handedOut = value.toRecord();
    }
    return value;
}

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
    auto it = m_index.find(key);
    return it == m_index.end() ? BoxValue() : valueOf(it->first, it->second);
}

bool Box::contains(const BoxKey &key) const {
    ensureOpen();
    return m_index.find(key) != m_index.end();
}

qsizetype Box::length() const {
    ensureOpen();
    return qsizetype(m_index.size());
}

QList<BoxKey> Box::keys() const {
    ensureOpen();
    QList<BoxKey> out;
    out.reserve(qsizetype(m_index.size()));
    for (const auto &[key, entry] : m_index)
        out.append(key);
    return out;
}

QList<BoxValue> Box::values() const {
    ensureOpen();
    QList<BoxValue> out;
    out.reserve(qsizetype(m_index.size()));
    for (const auto &[key, entry] : m_index)
        out.append(valueOf(key, entry));
    return out;
}

const std::map<BoxKey, Box::Entry> &Box::entries() const {
    ensureOpen();
    return m_index;
}

void Box::put(const BoxKey &key, BoxValue value) {
    write({{key, &value}});
}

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
    std::vector<BoxKey> seen;
    for (const BoxKey &key : keys) {
        // Only live keys get a deletion frame, and each only once.
        if (m_index.find(key) == m_index.end() || std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        ops.emplace_back(key, nullptr);
    }
    write(ops);
}

bool Box::isBound(const BoxValue &value) const {
    if (!value.isRecord())
        return false;
    const auto record = value.toRecord();
    if (!record || dynamic_cast<const GenericRecord *>(record.get()))
        return false;
    const RecordCodec *codec = m_codecs.forObject(*record);
    return codec && codec->boundToBox;
}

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
    if (record && record->m_box == this && record->m_key == key)
        record->m_box = nullptr;
}

void Box::unbindEntry(const Entry &entry, const BoxKey &key) {
    if (!entry.frame) {
        unbind(entry.pending, key);
    } else if (auto record = entry.handedOut.lock()) {
        unbind(BoxValue(std::move(record)), key);
    }
}

void Box::rebindEntry(const Entry &entry, const BoxKey &key) {
    if (!entry.frame) {
        bind(entry.pending, key);
    } else if (auto record = entry.handedOut.lock()) {
        bind(BoxValue(std::move(record)), key);
    }
}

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
        if (elsewhere || (!first && !(*at->second == key)))
            throw BoxError(QStringLiteral("The same record object cannot be stored under two keys or in two "
                                          "boxes (box \"%1\", key %2).")
                               .arg(m_name, key.describe()));
    }
}

void Box::notify(const BoxKey &key, const BoxValue *before, const BoxValue *after) {
    // A listener may remove itself or others while being called.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        listener(key, before, after);
}

void Box::apply(const BoxKey &key, const BoxValue *value, std::vector<Change> *undo, bool notifyListeners) {
    auto it = m_index.find(key);
    std::optional<Entry> before;
    BoxValue beforeValue;
    if (it != m_index.end()) {
        if (notifyListeners && !m_listeners.empty())
            beforeValue = peekValue(it->second);
        before = it->second;
        ++m_obsolete;
        unbindEntry(*before, key);
    }
    if (value) {
        if (it == m_index.end())
            it = m_index.emplace(key, Entry{}).first;
        it->second = Entry{};
        it->second.pending = *value;
        bind(*value, key);
        if (key.isInt())
            m_largestIntKey = std::max<qint64>(m_largestIntKey, key.toInt());
    } else if (it != m_index.end()) {
        m_index.erase(it);
    }
    if (notifyListeners)
        notify(key, before ? &beforeValue : nullptr, value);
    if (undo)
        undo->push_back({key, std::move(before)});
}

void Box::rollback(std::vector<Change> &undo) {
    for (auto change = undo.rbegin(); change != undo.rend(); ++change) {
        auto it = m_index.find(change->key);
        std::optional<BoxValue> current;
        if (it != m_index.end()) {
            current = peekValue(it->second);
            unbindEntry(it->second, change->key);
        }
        BoxValue restored;
        if (change->before) {
            m_index[change->key] = *change->before;
            rebindEntry(*change->before, change->key);
            restored = peekValue(*change->before);
        } else if (it != m_index.end()) {
            m_index.erase(it);
        }
        notify(change->key, current ? &*current : nullptr, change->before ? &restored : nullptr);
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

    // The index changes at once, so a read right after the write sees it.
    const int obsoleteBefore = m_obsolete;
    const qint64 largestBefore = m_largestIntKey;
    std::vector<Change> undo;
    undo.reserve(ops.size());
    for (const auto &[key, value] : ops)
        apply(key, value, &undo, true);

    try {
        if (m_injectedFailure) {
            const QString error = *m_injectedFailure;
            m_injectedFailure.reset();
            throw BoxError(error);
        }
        m_data.writeAt(m_writeOffset, m_buffer.constData(), m_buffer.size());
    } catch (const BoxError &) {
        rollback(undo);
        m_obsolete = obsoleteBefore;
        m_largestIntKey = largestBefore;
        throw;
    }

    // The written bytes stay in memory as the entries' frames; the values are no longer held.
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
    // Backwards, so that when one operation writes a key twice its entry points at the later frame.
    qint64 end = m_buffer.size();
    for (size_t i = ops.size(); i-- > 0;) {
        end -= lengths[i];
        if (!ops[i].second)
            continue;
        auto it = m_index.find(ops[i].first);
        if (it != m_index.end() && !it->second.frame) {
            Entry &entry = it->second;
            entry.offset = m_writeOffset + end;
            entry.length = lengths[i];
            entry.frame = base + end;
            if (entry.pending.isRecord())
                entry.handedOut = entry.pending.toRecord();
            entry.pending = BoxValue();
        }
    }
    m_writeOffset += m_buffer.size();
    if (m_buffer.capacity() > kKeptWriteBuffer)
        m_buffer = QByteArray();

    compactIfNeeded();
}

void Box::compactIfNeeded() {
    const double live = double(m_index.size());
    if (m_obsolete > 60 && double(m_obsolete) / live > 0.15)
        compact();
}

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
    frames.reserve(m_index.size());
    for (auto &[key, entry] : m_index)
        if (entry.offset >= 0)
            frames.emplace_back(entry.offset, &entry);
    std::sort(frames.begin(), frames.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    const QString dataPath = filePath(".vesk");
    const QString compactPath = filePath(".veskc");
    QFile in(dataPath);
    QFile out(compactPath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw BoxError(QStringLiteral("Could not compact box: %1").arg(in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw BoxError(QStringLiteral("Could not compact box: %1").arg(out.errorString()));

    auto fail = [&](const QString &why) {
        out.close();
        QFile::remove(compactPath);
        throw BoxError(QStringLiteral("Could not compact box: %1").arg(why));
    };

    QByteArray readBuf(kCopyBufferSize, Qt::Uninitialized);
    qint64 bufStart = 0; // file offset of readBuf[0]
    qint64 bufLen = 0;
    QByteArray pending;
    pending.reserve(kCopyBufferSize * 2);
    for (const auto &[offset, entry] : frames) {
        qint64 copied = 0;
        while (copied < entry->length) {
            const qint64 want = offset + copied;
            if (want < bufStart || want >= bufStart + bufLen) {
                if (!in.seek(want))
                    fail(in.errorString());
                bufStart = want;
                bufLen = in.read(readBuf.data(), kCopyBufferSize);
                if (bufLen < 0)
                    fail(in.errorString());
                if (bufLen == 0)
                    fail(QStringLiteral("Unexpected EOF."));
            }
            const qint64 take = std::min<qint64>(entry->length - copied, bufStart + bufLen - want);
            pending.append(readBuf.constData() + (want - bufStart), take);
            copied += take;
        }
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
    in.close();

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
    // obsolete frame) go. Records handed out own their data, so nothing points into them.
    if (frames.size() == m_index.size()) {
        std::unique_ptr<char[]> block(new char[size_t(std::max<qint64>(offset, 1))]);
        for (auto &[old, entry] : frames) {
            std::memcpy(block.get() + entry->offset, entry->frame, entry->length);
            entry->frame = block.get() + entry->offset;
        }
        m_blocks.clear();
        m_blocks.push_back(std::move(block));
        m_appendAt = nullptr;
        m_appendRoom = 0;
    }
}

int Box::clear() {
    ensureOpen();
    m_data.truncate(0);
    m_writeOffset = 0;
    std::map<BoxKey, Entry> removed;
    removed.swap(m_index);
    m_obsolete = 0;
    m_largestIntKey = -1;
    for (auto &[key, entry] : removed) {
        const BoxValue before = m_listeners.empty() ? BoxValue() : peekValue(entry);
        unbindEntry(entry, key);
        notify(key, &before, nullptr);
    }
    m_blocks.clear();
    m_appendAt = nullptr;
    m_appendRoom = 0;
    return int(removed.size());
}

void Box::close() {
    ensureOpen();
    m_open = false;
    for (auto &[key, entry] : m_index)
        unbindEntry(entry, key);
    m_index.clear();
    m_blocks.clear();
    m_appendAt = nullptr;
    m_appendRoom = 0;
    m_data.close();
    m_lock.release(true);
    m_listeners.clear();
    if (m_store)
        m_store->forget(this);
}

int Box::addListener(Listener listener) {
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Box::removeListener(int id) {
    std::erase_if(m_listeners, [id](const auto &l) { return l.first == id; });
}

} // namespace quorix::store

#include "BoxIndex.h"

#include "ValueCodec.h"

#include <QByteArray>
#include <QHashFunctions>
#include <algorithm>
#include <cstring>

namespace quorix::store {

namespace {
// A bucket of the hash table: the key's hash tag (high half) and the entry id (low half).
constexpr quint64 kEmpty = ~quint64(0);
constexpr quint64 kTombstone = ~quint64(0) - 1;

// A code point of UTF-8 text at p (valid UTF-8 assumed; a stray byte counts as itself).
char32_t codePointAt(const char *p, const char *end, int *length) {
    const auto b = quint8(*p);
    int n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    if (b >= 0x80 && b < 0xc0)
        n = 1;
    if (end - p < n)
        n = 1;
    *length = n;
    if (n == 1)
        return b;
    char32_t c = b & (0xff >> (n + 1));
    for (int i = 1; i < n; ++i)
        c = (c << 6) | (quint8(p[i]) & 0x3f);
    return c;
}

// The place of a code point in UTF-16 order: surrogate pairs (code points from U+10000) sort
// between U+D7FF and U+E000.
quint32 utf16Rank(char32_t c) {
    if (c < 0xd800)
        return c;
    if (c >= 0x10000)
        return 0xd800 + (c - 0x10000);
    return c + 0x200000;
}
} // namespace

BoxIndex::KeyBytes BoxIndex::keyBytesOf(const char *frame) {
    const char *p = frame + 4;
    KeyBytes key;
    if (quint8(*p) == 0) {
        key.isInt = true;
        key.number = readU32At(p + 1);
    } else {
        key.size = quint8(p[1]);
        key.text = p + 2;
    }
    return key;
}

size_t BoxIndex::hashOf(const KeyBytes &key) {
    if (key.isInt) {
        quint64 h = quint64(key.number) * 0x9e3779b97f4a7c15ull;
        return size_t(h ^ (h >> 31));
    }
    return qHashBits(key.text, size_t(key.size), 0x5157);
}

quint32 BoxIndex::tagOf(const KeyBytes &key) {
    const size_t h = hashOf(key);
    return quint32(h ^ (quint64(h) >> 32));
}

bool BoxIndex::sameKey(const KeyBytes &a, const KeyBytes &b) {
    if (a.isInt != b.isInt)
        return false;
    if (a.isInt)
        return a.number == b.number;
    return a.size == b.size && std::memcmp(a.text, b.text, size_t(a.size)) == 0;
}

int BoxIndex::compareKeys(const KeyBytes &a, const KeyBytes &b) {
    if (a.isInt != b.isInt)
        return a.isInt ? -1 : 1;
    if (a.isInt)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    // Byte order of UTF-8 is code point order; keys order by UTF-16 code units, which differs
    // only where a code point from U+10000 meets one from U+E000 to U+FFFF.
    const int common = std::min(a.size, b.size);
    int i = 0;
    while (i < common && a.text[i] == b.text[i])
        ++i;
    if (i == common)
        return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    // Back to the start of the code point the first difference is in (same in both).
    while (i > 0 && (quint8(a.text[i]) & 0xc0) == 0x80)
        --i;
    int na = 0;
    int nb = 0;
    const quint32 ra = utf16Rank(codePointAt(a.text + i, a.text + a.size, &na));
    const quint32 rb = utf16Rank(codePointAt(b.text + i, b.text + b.size, &nb));
    if (ra != rb)
        return ra < rb ? -1 : 1;
    return std::memcmp(a.text + i, b.text + i, size_t(std::min(a.size, b.size) - i)) < 0 ? -1 : 1;
}

BoxKey BoxIndex::keyFrom(const KeyBytes &key) {
    if (key.isInt)
        return BoxKey(key.number);
    return BoxKey(QString::fromUtf8(key.text, key.size));
}

quint32 BoxIndex::find(const KeyBytes &key) const {
    if (m_table.empty())
        return kNoId;
    // The tag spares reading the frames of other keys (and rehashing reads no frame at all).
    const quint32 tag = tagOf(key);
    const size_t mask = m_table.size() - 1;
    for (size_t at = tag & mask;; at = (at + 1) & mask) {
        const quint64 bucket = m_table[at];
        if (bucket == kEmpty)
            return kNoId;
        if (quint32(bucket >> 32) == tag && bucket != kTombstone) {
            const auto id = quint32(bucket);
            if (sameKey(keyBytesOf(m_slots[id].frame), key))
                return id;
        }
    }
}

quint32 BoxIndex::find(const BoxKey &key) const {
    KeyBytes bytes;
    QByteArray utf8;
    if (key.isInt()) {
        bytes.isInt = true;
        bytes.number = key.toInt();
    } else {
        utf8 = key.toString().toUtf8();
        bytes.text = utf8.constData();
        bytes.size = int(utf8.size());
    }
    return find(bytes);
}

void BoxIndex::rehash(size_t buckets) {
    std::vector<quint64> old(buckets, kEmpty);
    old.swap(m_table);
    m_tableUsed = 0;
    const size_t mask = buckets - 1;
    for (const quint64 bucket : old) {
        if (bucket == kEmpty || bucket == kTombstone)
            continue;
        size_t at = quint32(bucket >> 32) & mask;
        while (m_table[at] != kEmpty)
            at = (at + 1) & mask;
        m_table[at] = bucket;
        ++m_tableUsed;
    }
}

quint32 BoxIndex::insert(const Entry &entry) {
    // At most 70 % of the table in use (tombstones count); a rehash leaves it at most half full.
    if ((m_tableUsed + 1) * 10 > m_table.size() * 7) {
        size_t buckets = 16;
        while (buckets < size_t(m_live + 1) * 2)
            buckets *= 2;
        rehash(buckets);
    }
    quint32 id;
    if (!m_freeIds.empty()) {
        id = m_freeIds.back();
        m_freeIds.pop_back();
        m_slots[id] = entry;
    } else {
        id = quint32(m_slots.size());
        m_slots.push_back(entry);
    }
    m_slots[id].state = kLive;
    const KeyBytes key = keyBytesOf(entry.frame);
    const quint32 tag = tagOf(key);
    const size_t mask = m_table.size() - 1;
    size_t at = tag & mask;
    while (m_table[at] != kEmpty && m_table[at] != kTombstone)
        at = (at + 1) & mask;
    if (m_table[at] == kEmpty)
        ++m_tableUsed;
    m_table[at] = (quint64(tag) << 32) | id;
    ++m_live;
    if (key.isInt)
        m_largestIntKey = std::max<qint64>(m_largestIntKey, key.number);
    // Keys mostly arrive in ascending order: then the order just grows at its end.
    if (!m_orderDirty) {
        if (m_order.empty() || compareKeys(keyBytesOf(m_slots[m_order.back()].frame), key) < 0)
            m_order.push_back(id);
        else
            m_orderDirty = true;
    }
    return id;
}

void BoxIndex::repoint(quint32 id, const Entry &entry) {
    const quint32 state = m_slots[id].state;
    m_slots[id] = entry;
    m_slots[id].state = state;
}

void BoxIndex::remove(quint32 id) {
    const quint32 tag = tagOf(keyBytesOf(m_slots[id].frame));
    const quint64 bucket = (quint64(tag) << 32) | id;
    const size_t mask = m_table.size() - 1;
    size_t at = tag & mask;
    while (m_table[at] != bucket)
        at = (at + 1) & mask;
    m_table[at] = kTombstone;
    --m_live;
    // The frame stays readable until the id is released, so a listener can still read the key.
    m_slots[id].state = kRemoved;
    if (m_orderDirty) {
        m_freeIds.push_back(id);
        m_slots[id].state = kFree;
        return;
    }
    ++m_removedInOrder;
}

void BoxIndex::releaseRemoved() {
    if (m_orderDirty || m_removedInOrder < 64 || m_removedInOrder * 4 < qsizetype(m_order.size()))
        return;
    std::erase_if(m_order, [this](quint32 id) {
        if (m_slots[id].state != kRemoved)
            return false;
        m_slots[id] = Entry{};
        m_freeIds.push_back(id);
        return true;
    });
    m_removedInOrder = 0;
}

void BoxIndex::dropRemoved() {
    if (m_removedInOrder == 0)
        return;
    std::erase_if(m_order, [this](quint32 id) { return m_slots[id].state == kRemoved; });
    for (quint32 id = 0; id < m_slots.size(); ++id) {
        if (m_slots[id].state == kRemoved) {
            m_slots[id] = Entry{};
            m_freeIds.push_back(id);
        }
    }
    m_removedInOrder = 0;
}

const std::vector<quint32> &BoxIndex::order(quint32 keep) const {
    if (!m_orderDirty)
        return m_order;
    auto *self = const_cast<BoxIndex *>(this);
    m_order.clear();
    m_order.reserve(size_t(m_live));
    for (quint32 id = 0; id < m_slots.size(); ++id) {
        if (m_slots[id].state == kLive) {
            m_order.push_back(id);
        } else if (m_slots[id].state == kRemoved && id != keep) {
            self->m_slots[id] = Entry{};
            self->m_freeIds.push_back(id);
        }
    }
    std::sort(m_order.begin(), m_order.end(), [this](quint32 a, quint32 b) {
        return compareKeys(keyBytesOf(m_slots[a].frame), keyBytesOf(m_slots[b].frame)) < 0;
    });
    self->m_removedInOrder = 0;
    m_orderDirty = false;
    return m_order;
}

void BoxIndex::reset() {
    m_slots = {};
    m_freeIds = {};
    m_table = {};
    m_tableUsed = 0;
    m_order = {};
    m_orderDirty = false;
    m_live = 0;
    m_removedInOrder = 0;
    m_largestIntKey = -1;
    m_loadingAscending = true;
    m_loadTags = {};
}

std::vector<quint32> BoxIndex::takeAllInOrder() {
    std::vector<quint32> ids;
    ids.reserve(size_t(m_live));
    for (quint32 id : order())
        if (m_slots[id].state == kLive)
            ids.push_back(id);
    for (quint32 id : ids)
        m_slots[id].state = kRemoved;
    m_table = {};
    m_tableUsed = 0;
    m_live = 0;
    m_largestIntKey = -1;
    return ids;
}

void BoxIndex::shrink() {
    if (m_slots.capacity() > m_slots.size() + m_slots.size() / 8)
        m_slots.shrink_to_fit();
}

void BoxIndex::buildTable() {
    size_t buckets = 16;
    while (buckets < size_t(m_live + 1) * 2)
        buckets *= 2;
    m_table.assign(buckets, kEmpty);
    m_tableUsed = 0;
    const size_t mask = buckets - 1;
    for (quint32 id = 0; id < m_slots.size(); ++id) {
        const quint32 tag = m_loadTags[id];
        size_t at = tag & mask;
        while (m_table[at] != kEmpty)
            at = (at + 1) & mask;
        m_table[at] = (quint64(tag) << 32) | id;
        ++m_tableUsed;
    }
    m_loadTags = {};
}

bool BoxIndex::load(const char *frame, qint64 offset, quint32 length, bool deletion) {
    // While the keys come in ascending order (a file written in key order, the usual case), none
    // can be there already: the entries are only appended.
    if (m_loadingAscending) {
        const KeyBytes key = keyBytesOf(frame);
        if (m_slots.empty() || compareKeys(keyBytesOf(m_slots.back().frame), key) < 0) {
            if (deletion)
                return false; // of a key that is not there
            Entry entry;
            entry.offset = offset;
            entry.length = length;
            entry.state = kLive;
            entry.frame = frame;
            m_order.push_back(quint32(m_slots.size()));
            m_slots.push_back(entry);
            m_loadTags.push_back(tagOf(key));
            ++m_live;
            if (key.isInt)
                m_largestIntKey = std::max<qint64>(m_largestIntKey, key.number);
            return false;
        }
        m_loadingAscending = false;
        buildTable();
    }
    Entry entry;
    entry.offset = offset;
    entry.length = length;
    entry.frame = frame;
    const quint32 id = find(keyBytesOf(frame));
    if (id != kNoId) {
        if (deletion)
            remove(id);
        else
            repoint(id, entry);
        return true;
    }
    if (!deletion)
        insert(entry);
    return false;
}

void BoxIndex::finishLoading() {
    if (m_loadingAscending)
        buildTable();
    m_loadingAscending = false;
    // In key order when loaded, so that walks of an index nobody changes change nothing (another
    // thread may walk it meanwhile).
    order();
    releaseRemoved();
    shrink();
}

} // namespace quorix::store

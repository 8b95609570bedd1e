#include "MessageSearchIndex.h"

#include "store/ValueCodec.h"
#include "store/records/ChatCodes.h"
#include "store/records/ChatMsgModel.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace quorix::store {

namespace {

// Field indexes of ChatMsgModel as its codec writes them.
constexpr quint8 kMsgIdField = 0;
constexpr quint8 kGroupIdField = 1;
constexpr quint8 kMessageTypeField = 5;
constexpr quint8 kContentTypeField = 6;
constexpr quint8 kContentField = 7;
constexpr quint8 kOwnerField = 8;
constexpr quint8 kTimestampField = 9;

constexpr quint32 kNoGroup = std::numeric_limits<quint32>::max();

// A single character is its code unit, a pair the two code units; a text holding U+0000 may
// make a pair look like a character, which the check of every candidate catches.
quint32 unigram(QChar c) {
    return c.unicode();
}
quint32 bigram(QChar a, QChar b) {
    return (quint32(a.unicode()) << 16) | b.unicode();
}

QString folded(const QString &text) {
    return text.toCaseFolded();
}

void appendVarint(std::vector<quint8> &out, quint32 v) {
    while (v >= 0x80) {
        out.push_back(quint8(v | 0x80));
        v >>= 7;
    }
    out.push_back(quint8(v));
}

template <class Fn> void forEachDoc(const std::vector<quint8> &bytes, Fn fn) {
    quint32 doc = 0;
    const quint8 *p = bytes.data();
    const quint8 *end = p + bytes.size();
    while (p < end) {
        quint32 delta = 0;
        int shift = 0;
        while (*p & 0x80) {
            delta |= quint32(*p++ & 0x7f) << shift;
            shift += 7;
        }
        delta |= quint32(*p++) << shift;
        doc += delta;
        fn(doc);
    }
}

} // namespace

QString MessageSearchIndex::searchableText(qint64 messageType, qint64 contentType, const QString &text) {
    return messageType == UserMessage && contentType == TextContent ? text : QString();
}

MessageHit MessageSearchIndex::snippetOf(const QString &text, int at, int length) {
    constexpr int kBefore = 12;
    constexpr int kAfter = 40;
    MessageHit hit;
    const int from = std::max(0, at - kBefore);
    const int to = std::min(int(text.size()), at + length + kAfter);
    QString line = text.mid(from, to - from);
    for (QChar &c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    hit.matchStart = at - from;
    hit.matchLength = length;
    if (from > 0) {
        line.prepend(QChar(0x2026));
        ++hit.matchStart;
    }
    if (to < text.size())
        line.append(QChar(0x2026));
    hit.snippet = line;
    return hit;
}

MessageSearchIndex::MessageSearchIndex(Box *chatMsg, qint64 owner)
    : m_box(chatMsg), m_owner(owner), m_scanEnd(chatMsg->entryIdLimit()) {
    m_listener = m_box->addListener([this](const BoxKey &key, const BoxValue *before, const BoxValue *after) {
        // What was there may have been indexed: its entry is stale now, though still checked
        // against the box at every search.
        if (before)
            ++m_stale;
        if (!after)
            return;
        if (m_phase != Phase::Ready) {
            // Indexed at the end of building, as it is then (building may have passed it, or
            // read its entry before this write).
            const QString id = writtenId(key);
            if (!m_written.contains(id)) {
                m_written.insert(id);
                m_writtenKeys.push_back(key);
            }
            return;
        }
        addRecord(key, std::dynamic_pointer_cast<const ChatMsgModel>(after->toRecord()).get());
    });
}

QString MessageSearchIndex::writtenId(const BoxKey &key) {
    return key.isInt() ? QLatin1Char('\x01') + QString::number(key.toInt()) : key.toString();
}

bool MessageSearchIndex::build(QDeadlineTimer deadline) {
    // Each phase goes on in steps, none longer than a few milliseconds past the deadline.
    while (m_phase != Phase::Ready) {
        switch (m_phase) {
        case Phase::Collect:
            if (!collectStep(deadline))
                return false;
            m_phase = Phase::Sort;
            break;
        case Phase::Sort:
            if (!sortStep(deadline))
                return false;
            m_docs.reserve(m_found.size());
            m_phase = Phase::Index;
            break;
        case Phase::Index:
            if (!indexStep(deadline))
                return false;
            m_found = {};
            m_phase = Phase::Written;
            break;
        case Phase::Written:
            indexWritten();
            m_phase = Phase::Shrink;
            break;
        case Phase::Shrink:
            if (!shrinkStep(deadline))
                return false;
            m_phase = Phase::Ready;
            break;
        case Phase::Ready:
            break;
        }
    }
    return true;
}

bool MessageSearchIndex::collectStep(QDeadlineTimer deadline) {
    // The owner's text messages with their time (a look at a few fields of each).
    // Every step gets somewhere, however late it starts.
    constexpr quint32 kCheckEvery = 64;
    while (m_scanAt < m_scanEnd) {
        const quint32 id = m_scanAt++;
        if (const Box::Entry *entry = m_box->liveEntry(id)) {
            const auto [bytes, size] = m_box->valueBytes(*entry);
            const std::optional<RecordPeek> peek = bytes ? RecordPeek::of(bytes, size) : std::nullopt;
            if (peek && peek->typeId() == ChatMsgModel::kTypeId) {
                if (peek->integer(kOwnerField) == m_owner &&
                    peek->integer(kMessageTypeField) == UserMessage &&
                    peek->integer(kContentTypeField) == TextContent)
                    m_found.push_back({peek->integer(kTimestampField), id});
            } else {
                const auto msg =
                    std::dynamic_pointer_cast<const ChatMsgModel>(m_box->decodeValue(*entry).toRecord());
                if (msg && msg->userId == m_owner)
                    m_found.push_back({msg->timestamp, id});
            }
        }
        if (m_scanAt % kCheckEvery == 0 && m_scanAt < m_scanEnd && deadline.hasExpired())
            return false;
    }
    return true;
}

bool MessageSearchIndex::sortStep(QDeadlineTimer deadline) {
    // Time order, ties in key order (the order search() reads them in). The box may change
    // between two steps: an entry that went is ordered by its id before the live ones of its
    // time (it is skipped when indexed), and one that names another key now is ordered by that
    // key (it was written meanwhile and is indexed at the end). Within one step the order is
    // fixed, which is all a sort or a merge needs; a run left out of order by a change between
    // steps only makes a few messages "late".
    const auto before = [this](const Found &a, const Found &b) {
        if (a.timestamp != b.timestamp)
            return a.timestamp < b.timestamp;
        const bool aLive = m_box->liveEntry(a.id) != nullptr;
        const bool bLive = m_box->liveEntry(b.id) != nullptr;
        if (aLive != bLive)
            return bLive;
        return aLive ? m_box->keyLess(a.id, b.id) : a.id < b.id;
    };
    const size_t n = m_found.size();
    if (m_sortWidth == 0) {
        while (m_sortAt < n) {
            const size_t end = std::min(n, m_sortAt + kSortRun);
            std::sort(m_found.begin() + qsizetype(m_sortAt), m_found.begin() + qsizetype(end), before);
            m_sortAt = end;
            if (deadline.hasExpired() && m_sortAt < n)
                return false;
        }
        m_sortWidth = kSortRun;
        m_sortAt = 0;
    }
    while (m_sortWidth < n) {
        while (m_sortAt + m_sortWidth < n) {
            const size_t mid = m_sortAt + m_sortWidth;
            const size_t end = std::min(n, m_sortAt + 2 * m_sortWidth);
            std::inplace_merge(m_found.begin() + qsizetype(m_sortAt), m_found.begin() + qsizetype(mid),
                               m_found.begin() + qsizetype(end), before);
            m_sortAt = end;
            if (deadline.hasExpired())
                return false;
        }
        m_sortWidth *= 2;
        m_sortAt = 0;
    }
    return true;
}

bool MessageSearchIndex::indexStep(QDeadlineTimer deadline) {
    constexpr size_t kCheckEvery = 32;
    while (m_indexAt < m_found.size()) {
        const quint32 id = m_found[m_indexAt++].id;
        // An entry removed meanwhile is skipped; one written meanwhile (perhaps a new key in a
        // reused entry) is indexed at the end.
        if (const Box::Entry *entry = m_box->liveEntry(id)) {
            const BoxKey key = m_box->keyOf(id);
            if (m_written.isEmpty() || !m_written.contains(writtenId(key)))
                addFromEntry(key, *entry);
        }
        if (m_indexAt % kCheckEvery == 0 && m_indexAt < m_found.size() && deadline.hasExpired())
            return false;
    }
    return true;
}

void MessageSearchIndex::indexWritten() {
    // Few: what arrived while building.
    for (const BoxKey &key : m_writtenKeys) {
        const std::optional<quint32> id = m_box->entryId(key);
        if (const Box::Entry *entry = id ? m_box->liveEntry(*id) : nullptr)
            addFromEntry(key, *entry);
    }
    m_written = {};
    m_writtenKeys = {};
}

bool MessageSearchIndex::shrinkStep(QDeadlineTimer deadline) {
    // The lists grew by doubling: a quarter of their room is spare on average.
    constexpr size_t kCheckEvery = 256;
    if (m_shrinkAt == 0)
        m_docs.shrink_to_fit();
    while (m_shrinkAt < m_postings.size()) {
        m_postings[m_shrinkAt++].bytes.shrink_to_fit();
        if (m_shrinkAt % kCheckEvery == 0 && m_shrinkAt < m_postings.size() && deadline.hasExpired())
            return false;
    }
    return true;
}

double MessageSearchIndex::buildProgress() const {
    // Reading every message's few fields is about a fifth of the work.
    constexpr double kCollect = 0.2;
    switch (m_phase) {
    case Phase::Collect:
        return m_scanEnd == 0 ? kCollect : kCollect * double(m_scanAt) / double(m_scanEnd);
    case Phase::Sort:
        return kCollect;
    case Phase::Index:
        return kCollect +
               (1 - kCollect) * (m_found.empty() ? 1.0 : double(m_indexAt) / double(m_found.size()));
    case Phase::Written:
    case Phase::Shrink:
    case Phase::Ready:
        return 1.0;
    }
    return 1.0;
}

MessageSearchIndex::~MessageSearchIndex() {
    m_box->removeListener(m_listener);
}

bool MessageSearchIndex::wantsRebuild() const {
    return m_stale > 1024 && m_stale > m_docs.size() / 4;
}

void MessageSearchIndex::addFromEntry(const BoxKey &key, const Box::Entry &entry) {
    // The few fields needed, read from the stored bytes without building the record.
    const auto [bytes, size] = m_box->valueBytes(entry);
    const std::optional<RecordPeek> peek = bytes ? RecordPeek::of(bytes, size) : std::nullopt;
    if (peek && peek->typeId() == ChatMsgModel::kTypeId) {
        if (peek->integer(kOwnerField) != m_owner)
            return;
        const QString text = searchableText(
            peek->integer(kMessageTypeField), peek->integer(kContentTypeField),
            peek->member(kContentField, QLatin1StringView("text"), m_box->codecs()).toString());
        if (!text.isEmpty())
            addDoc(key, peek->integer(kTimestampField), peek->string(kGroupIdField), text);
        return;
    }
    addRecord(key, std::dynamic_pointer_cast<const ChatMsgModel>(m_box->decodeValue(entry).toRecord()).get());
}

void MessageSearchIndex::addRecord(const BoxKey &key, const ChatMsgModel *msg) {
    if (!msg || msg->userId != m_owner)
        return;
    const QString text =
        searchableText(msg->messageType, msg->contentType, msg->content.member(u"text").toString());
    if (!text.isEmpty())
        addDoc(key, msg->timestamp, msg->groupId, text);
}

quint32 MessageSearchIndex::groupNumber(const QString &groupId) {
    const auto found = m_groupNumbers.constFind(groupId);
    if (found != m_groupNumbers.constEnd())
        return *found;
    const auto number = quint32(m_groupNumbers.size());
    m_groupNumbers.insert(groupId, number);
    return number;
}

void MessageSearchIndex::addDoc(const BoxKey &key, qint64 timestamp, const QString &groupId,
                                const QString &text) {
    const auto doc = quint32(m_docs.size());
    Doc d{0, IntKey, timestamp, groupNumber(groupId)};
    if (key.isInt()) {
        d.keyAt = key.toInt();
    } else {
        const QString &k = key.toString();
        const auto length = quint32(k.size());
        if (m_keyBlockUsed >= kKeyBlockChars || m_keyBlockUsed + length > kKeyBlockChars) {
            // A key longer than a block gets one of its own.
            const size_t chars = std::max(length, kKeyBlockChars);
            m_keyBlocks.push_back(std::make_unique_for_overwrite<char16_t[]>(chars));
            m_keyBlockBytes += chars * sizeof(char16_t);
            m_keyBlockUsed = 0;
        }
        d.keyAt = quint32(m_keyBlocks.size() - 1) << 16 | m_keyBlockUsed;
        d.keyLength = length;
        std::copy_n(reinterpret_cast<const char16_t *>(k.utf16()), length,
                    m_keyBlocks.back().get() + m_keyBlockUsed);
        m_keyBlockUsed += length;
    }
    m_docs.push_back(d);
    const bool late = m_lastInOrder && newer(*m_lastInOrder, doc);
    m_late.push_back(late);
    if (late)
        ++m_lateCount;
    else
        m_lastInOrder = doc;
    const QString f = folded(text);
    // Each gram once per message.
    thread_local std::vector<quint32> grams;
    grams.clear();
    for (qsizetype i = 0; i < f.size(); ++i) {
        grams.push_back(unigram(f[i]));
        if (i + 1 < f.size())
            grams.push_back(bigram(f[i], f[i + 1]));
    }
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    for (const quint32 gram : grams) {
        Postings &p = at(gram);
        // Doc numbers only grow: the first one is stored as itself, the rest as the step up.
        appendVarint(p.bytes, p.count == 0 ? doc : doc - p.last);
        p.last = doc;
        ++p.count;
    }
}

std::vector<quint32> MessageSearchIndex::candidates(const QString &f) const {
    std::vector<const Postings *> lists;
    auto want = [&](quint32 gram) {
        const Postings *found = find(gram);
        if (!found)
            return false;
        lists.push_back(found);
        return true;
    };
    if (f.size() == 1) {
        if (!want(unigram(f[0])))
            return {};
    } else {
        for (qsizetype i = 0; i + 1 < f.size(); ++i)
            if (!want(bigram(f[i], f[i + 1])))
                return {};
    }
    std::sort(lists.begin(), lists.end(),
              [](const Postings *a, const Postings *b) { return a->count < b->count; });
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());

    std::vector<quint32> out;
    out.reserve(lists.front()->count);
    forEachDoc(lists.front()->bytes, [&](quint32 doc) { out.push_back(doc); });
    for (size_t l = 1; l < lists.size() && !out.empty(); ++l) {
        size_t keep = 0;
        size_t at = 0;
        forEachDoc(lists[l]->bytes, [&](quint32 doc) {
            while (at < out.size() && out[at] < doc)
                ++at;
            if (at < out.size() && out[at] == doc)
                out[keep++] = out[at++];
        });
        out.resize(keep);
    }
    return out;
}

bool MessageSearchIndex::currentText(const BoxKey &key, QString *text, QString *groupId, QString *msgId,
                                     qint64 *timestamp) const {
    if (!m_box->contains(key))
        return false;
    const Box::Entry &entry = m_box->entries().at(key);
    const auto [bytes, size] = m_box->valueBytes(entry);
    const std::optional<RecordPeek> peek = bytes ? RecordPeek::of(bytes, size) : std::nullopt;
    if (peek && peek->typeId() == ChatMsgModel::kTypeId) {
        if (peek->integer(kOwnerField) != m_owner)
            return false;
        *text = searchableText(
            peek->integer(kMessageTypeField), peek->integer(kContentTypeField),
            peek->member(kContentField, QLatin1StringView("text"), m_box->codecs()).toString());
        *groupId = peek->string(kGroupIdField);
        *msgId = peek->string(kMsgIdField);
        *timestamp = peek->integer(kTimestampField);
        return !text->isEmpty();
    }
    const auto msg = std::dynamic_pointer_cast<const ChatMsgModel>(m_box->decodeValue(entry).toRecord());
    if (!msg || msg->userId != m_owner)
        return false;
    *text = searchableText(msg->messageType, msg->contentType, msg->content.member(u"text").toString());
    *groupId = msg->groupId;
    *msgId = msg->msgId;
    *timestamp = msg->timestamp;
    return !text->isEmpty();
}

QList<MessageHit> MessageSearchIndex::search(const QString &query, const QString &groupId, int limit) const {
    Q_ASSERT(isReady());
    const QString f = folded(query.trimmed());
    limit = std::clamp(limit, 0, kMaxLimit);
    if (f.isEmpty() || limit == 0)
        return {};
    std::vector<quint32> docs = candidates(f);
    if (!groupId.isEmpty()) {
        const quint32 group = m_groupNumbers.value(groupId, kNoGroup);
        std::erase_if(docs, [&](quint32 d) { return m_docs[d].group != group; });
    }
    // The candidates in order are oldest first: read from the end. Those added out of order
    // are sorted on their own and merged in.
    std::vector<quint32> late;
    if (m_lateCount > 0) {
        for (const quint32 d : docs)
            if (m_late[d])
                late.push_back(d);
        std::erase_if(docs, [this](quint32 d) { return bool(m_late[d]); });
        std::sort(late.begin(), late.end(), [this](quint32 a, quint32 b) { return newer(a, b); });
    }
    QList<MessageHit> hits;
    QSet<QString> seen; // a changed message has an entry for each of its versions
    QString text, group, msgId;
    qint64 timestamp = 0;
    size_t inOrder = docs.size();
    size_t nextLate = 0;
    while (hits.size() < limit && (inOrder > 0 || nextLate < late.size())) {
        quint32 d;
        if (inOrder > 0 && (nextLate == late.size() || newer(docs[inOrder - 1], late[nextLate])))
            d = docs[--inOrder];
        else
            d = late[nextLate++];
        const BoxKey key = keyOf(m_docs[d]);
        if (seen.contains(key.toString()))
            continue;
        // A stale entry of a message stored again at another time (deleted, then fetched anew)
        // is not where the message belongs: its entry of now is.
        if (!currentText(key, &text, &group, &msgId, &timestamp) || timestamp != m_docs[d].timestamp)
            continue;
        if (!groupId.isEmpty() && group != groupId)
            continue;
        const QString ft = folded(text);
        const qsizetype at = ft.indexOf(f);
        if (at < 0)
            continue;
        seen.insert(key.toString());
        // Folding keeps the length of nearly every text; where it did not, the snippet
        // starts at the beginning.
        MessageHit hit =
            ft.size() == text.size() ? snippetOf(text, int(at), int(f.size())) : snippetOf(text, 0, 0);
        hit.groupId = group;
        hit.msgId = msgId;
        hit.msgKey = key.toString();
        hit.timestamp = timestamp;
        hits.append(std::move(hit));
    }
    return hits;
}

namespace {
quint32 slotOf(quint32 gram, int bits) {
    return (gram * 0x9E3779B1u) >> (32 - bits);
}
} // namespace

const MessageSearchIndex::Postings *MessageSearchIndex::find(quint32 gram) const {
    if (m_slotBits == 0)
        return nullptr;
    const quint32 mask = (1u << m_slotBits) - 1;
    for (quint32 s = slotOf(gram, m_slotBits);; s = (s + 1) & mask) {
        const quint32 at = m_slotPostings[s];
        if (at == 0)
            return nullptr;
        if (m_slotGram[s] == gram)
            return &m_postings[at - 1];
    }
}

MessageSearchIndex::Postings &MessageSearchIndex::at(quint32 gram) {
    // Kept at most half full.
    if ((m_postings.size() + 1) * 2 > m_slotPostings.size()) {
        m_slotBits = m_slotBits == 0 ? 12 : m_slotBits + 1;
        m_slotGram.assign(size_t(1) << m_slotBits, 0);
        m_slotPostings.assign(size_t(1) << m_slotBits, 0);
        const quint32 mask = (1u << m_slotBits) - 1;
        for (quint32 i = 0; i < m_postings.size(); ++i) {
            const quint32 g = m_postings[i].gram;
            quint32 s = slotOf(g, m_slotBits);
            while (m_slotPostings[s] != 0)
                s = (s + 1) & mask;
            m_slotGram[s] = g;
            m_slotPostings[s] = i + 1;
        }
    }
    const quint32 mask = (1u << m_slotBits) - 1;
    quint32 s = slotOf(gram, m_slotBits);
    for (; m_slotPostings[s] != 0; s = (s + 1) & mask)
        if (m_slotGram[s] == gram)
            return m_postings[m_slotPostings[s] - 1];
    m_postings.emplace_back();
    m_postings.back().gram = gram;
    m_slotGram[s] = gram;
    m_slotPostings[s] = quint32(m_postings.size());
    return m_postings.back();
}

bool MessageSearchIndex::newer(quint32 a, quint32 b) const {
    const Doc &x = m_docs[a];
    const Doc &y = m_docs[b];
    if (x.timestamp != y.timestamp)
        return x.timestamp > y.timestamp;
    const bool xInt = x.keyLength == IntKey;
    const bool yInt = y.keyLength == IntKey;
    if (xInt || yInt)
        return xInt == yInt ? y.keyAt < x.keyAt : yInt; // integer keys sort before strings
    return QStringView(keyText(y)).compare(keyText(x)) < 0;
}

QStringView MessageSearchIndex::keyText(const Doc &doc) const {
    return QStringView(m_keyBlocks[doc.keyAt >> 16].get() + (doc.keyAt & 0xFFFFu), qsizetype(doc.keyLength));
}

BoxKey MessageSearchIndex::keyOf(const Doc &doc) const {
    if (doc.keyLength == IntKey)
        return BoxKey(doc.keyAt);
    return BoxKey(keyText(doc).toString());
}

size_t MessageSearchIndex::memoryBytes() const {
    constexpr size_t kNodeOverhead = 16; // per allocation of the hash nodes and vectors' blocks
    size_t bytes = sizeof(*this) + m_docs.capacity() * sizeof(Doc) + m_late.capacity() / 8;
    bytes += m_keyBlockBytes + m_keyBlocks.capacity() * sizeof(m_keyBlocks[0]);
    bytes += m_slotGram.capacity() * sizeof(quint32) + m_slotPostings.capacity() * sizeof(quint32);
    bytes += m_postings.capacity() * sizeof(Postings);
    for (const Postings &p : m_postings)
        bytes += p.bytes.capacity() + (p.bytes.capacity() ? kNodeOverhead : 0);
    bytes += size_t(m_groupNumbers.capacity()) * (sizeof(QString) + sizeof(quint32) + 8);
    return bytes;
}

} // namespace quorix::store

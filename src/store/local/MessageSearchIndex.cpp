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

MessageSearchIndex::MessageSearchIndex(Box *chatMsg, qint64 owner) : m_box(chatMsg), m_owner(owner) {
    // The owner's text messages in time order first (a look at two fields of each), then indexed
    // in that order.
    struct Found {
        qint64 timestamp;
        BoxKey key; // the box builds keys from its stored bytes: each is a value of its own
        const Box::Entry *entry;
    };
    std::vector<Found> found;
    for (const auto &[key, entry] : m_box->entries()) {
        const auto [bytes, size] = m_box->valueBytes(entry);
        const std::optional<RecordPeek> peek = bytes ? RecordPeek::of(bytes, size) : std::nullopt;
        if (peek && peek->typeId() == ChatMsgModel::kTypeId) {
            if (peek->integer(kOwnerField) == m_owner && peek->integer(kMessageTypeField) == UserMessage &&
                peek->integer(kContentTypeField) == TextContent)
                found.push_back({peek->integer(kTimestampField), key, &entry});
        } else {
            const auto msg =
                std::dynamic_pointer_cast<const ChatMsgModel>(m_box->decodeValue(entry).toRecord());
            if (msg && msg->userId == m_owner)
                found.push_back({msg->timestamp, key, &entry});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.timestamp != b.timestamp ? a.timestamp < b.timestamp : a.key < b.key;
    });
    m_docs.reserve(found.size());
    for (const Found &f : found)
        addFromEntry(f.key, *f.entry);
    m_docs.shrink_to_fit();
    m_keyChars.shrink_to_fit();
    for (Postings &postings : m_postings)
        postings.bytes.shrink_to_fit();
    m_listener = m_box->addListener([this](const BoxKey &key, const BoxValue *before, const BoxValue *after) {
        // What was there may have been indexed: its entry is stale now, though still checked
        // against the box at every search.
        if (before)
            ++m_stale;
        if (after)
            addRecord(key, std::dynamic_pointer_cast<const ChatMsgModel>(after->toRecord()).get());
    });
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
        d.keyAt = quint32(m_keyChars.size());
        d.keyLength = quint32(key.toString().size());
        const QString &k = key.toString();
        m_keyChars.insert(m_keyChars.end(), reinterpret_cast<const char16_t *>(k.utf16()),
                          reinterpret_cast<const char16_t *>(k.utf16()) + k.size());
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
        if (!currentText(key, &text, &group, &msgId, &timestamp))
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
    return QStringView(m_keyChars.data() + doc.keyAt, qsizetype(doc.keyLength));
}

BoxKey MessageSearchIndex::keyOf(const Doc &doc) const {
    if (doc.keyLength == IntKey)
        return BoxKey(doc.keyAt);
    return BoxKey(keyText(doc).toString());
}

size_t MessageSearchIndex::memoryBytes() const {
    constexpr size_t kNodeOverhead = 16; // per allocation of the hash nodes and vectors' blocks
    size_t bytes = sizeof(*this) + m_docs.capacity() * sizeof(Doc) + m_late.capacity() / 8;
    bytes += m_keyChars.capacity() * sizeof(char16_t);
    bytes += m_slotGram.capacity() * sizeof(quint32) + m_slotPostings.capacity() * sizeof(quint32);
    bytes += m_postings.capacity() * sizeof(Postings);
    for (const Postings &p : m_postings)
        bytes += p.bytes.capacity() + (p.bytes.capacity() ? kNodeOverhead : 0);
    bytes += size_t(m_groupNumbers.capacity()) * (sizeof(QString) + sizeof(quint32) + 8);
    return bytes;
}

} // namespace quorix::store

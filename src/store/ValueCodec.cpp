/*
 * Turns keys, values and records into a compact byte form and back, and wraps them in checksummed
 * frames. Writing appends to one buffer: a code byte, then the payload, with containers and
 * records recursing into their items. Reading moves one pointer through a byte range and either
 * builds a value or only steps over it; both ways have to agree on every layout, so a format
 * change touches the writer, the building reader, the skipping reader and the peeking code
 * together. Peeking notes where a record's fields start and decodes single fields on request,
 * relying on bytes that were checked before.
 */
#include "ValueCodec.h"

#include "BoxError.h"
#include "CodecRegistry.h"

#include <QHashFunctions>
#include <QtEndian>
#include <cmath>
#include <libdeflate.h>

namespace quorix::store {

namespace {

// Casting NaN or an out-of-range double to an integer is undefined in C++, so those inputs get a
// fixed result before the cast; NaN becomes 0. Within range, 2.9 gives 2 and -2.9 gives -2.
qint64 doubleToInt(double d) {
    // Truncation toward zero; values a binary64 cannot bring back into range read as the nearest bound.
    if (std::isnan(d))
        return 0;
    // The literal has no exact binary64 form and rounds up to 2^63, one past the largest qint64.
    // The test must therefore include equality, or 2^63 itself would reach the cast.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    // -2^63 is exact in binary64 and is also the smallest qint64, so the bound and the result are
    // the same number here.
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// typeid on a reference to a polymorphic class names the object's actual class. The text depends
// on the compiler and may be mangled, so it suits error messages and not stored data.
QString typeNameOf(const BoxObject &object) {
    return QString::fromLatin1(typeid(object).name());
}

} // namespace

// Runs the conversions of a write and a read in memory. 2^53 + 1 (9007199254740993) becomes
// 9007199254740992 and fails, while 2^53 + 2 passes. The largest qint64 passes too: it rounds up
// to 2^63 and the clamp brings it back.
bool keepsIntExactly(qint64 value) {
    return doubleToInt(double(value)) == value;
}

quint32 crc32Of(const char *data, qsizetype size) {
    // The standard CRC-32 (zlib's), computed with the CPU's carry-less multiply where it has one:
    // every frame is checked at open, so this bounds how fast a box opens.
    return quint32(libdeflate_crc32(0, data, size_t(size)));
}

// ---- writing -------------------------------------------------------------------------

void ValueWriter::writeU32(quint32 v) {
    const quint32 le = qToLittleEndian(v);
    m_buf.append(reinterpret_cast<const char *>(&le), 4);
}

void ValueWriter::writeF64(double v) {
    // The byte order is changed on an integer copy of the bits, so the double is stored bit for
    // bit, including -0.0 and NaN payloads.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    bits = qToLittleEndian(bits);
    m_buf.append(reinterpret_cast<const char *>(&bits), 8);
}

// The count is in UTF-8 bytes, not characters: "é" is written as count 2 followed by two bytes.
void ValueWriter::writeUtf8(const QString &s) {
    const QByteArray utf8 = s.toUtf8();
    writeU32(quint32(utf8.size()));
    m_buf.append(utf8);
}

// A kind byte comes first: 0 for a four-byte integer, 1 for a string with a one-byte length. Key 7
// becomes 0 7 0 0 0, and "ab" becomes 1 2 'a' 'b'.
void ValueWriter::writeKey(const BoxKey &key) {
    if (key.isInt()) {
        writeU8(0);
        writeU32(key.toInt());
        return;
    }
    const QByteArray utf8 = key.toString().toUtf8();
    // The length has to fit one byte and is measured after encoding, so a key of fewer than 256
    // characters can still be refused. Checking before the kind byte goes out means a refused key
    // adds nothing of its own to the buffer.
    if (utf8.size() > 255)
        throw BoxError(QStringLiteral("String key %1 is longer than 255 bytes.").arg(key.describe()));
    writeU8(1);
    writeU8(quint8(utf8.size()));
    m_buf.append(utf8);
}

void ValueWriter::writeValue(const BoxValue &value) {
    using T = BoxValue::Type;
    switch (value.type()) {
    case T::Null:
        writeU8(code::Null);
        return;
    case T::Int:
        writeU8(code::Int);
        // The payload of an integer is a double as well; only the code byte tells 3 from 3.0, and
        // it decides which type comes back.
        writeF64(double(value.toInt()));
        return;
    case T::Double:
        writeU8(code::Double);
        writeF64(value.toDouble());
        return;
    case T::Bool:
        writeU8(code::Bool);
        writeU8(value.toBool() ? 1 : 0);
        return;
    case T::String:
        writeU8(code::String);
        writeUtf8(value.toString());
        return;
    case T::Bytes: {
        const QByteArray bytes = value.toBytes();
        writeU8(code::Bytes);
        writeU32(quint32(bytes.size()));
        m_buf.append(bytes);
        return;
    }
    case T::IntList: {
        const auto list = value.toIntList();
        writeU8(code::IntList);
        writeU32(quint32(list.size()));
        for (qint64 i : list)
            writeF64(double(i));
        return;
    }
    case T::DoubleList: {
        const auto list = value.toDoubleList();
        writeU8(code::DoubleList);
        writeU32(quint32(list.size()));
        for (double d : list)
            writeF64(d);
        return;
    }
    case T::BoolList: {
        const auto list = value.toBoolList();
        writeU8(code::BoolList);
        writeU32(quint32(list.size()));
        for (bool b : list)
            writeU8(b ? 1 : 0);
        return;
    }
    case T::StringList: {
        const auto list = value.toStringList();
        writeU8(code::StringList);
        writeU32(quint32(list.size()));
        for (const QString &s : list)
            writeUtf8(s);
        return;
    }
    case T::List: {
        const BoxList &list = value.toList();
        writeU8(code::List);
        writeU32(quint32(list.size()));
        for (const BoxValue &item : list)
            writeValue(item);
        return;
    }
    case T::Map: {
        const BoxMap &map = value.toMap();
        writeU8(code::Map);
        writeU32(quint32(map.size()));
        // The count above is of pairs, not values. Key and value alternate in the map's own order,
        // and the readers depend on that alternation.
        for (const auto &[k, v] : map) {
            writeValue(k);
            writeValue(v);
        }
        return;
    }
    case T::DateTime: {
        const BoxDateTime dt = value.toDateTime();
        // The code itself says whether a zone flag follows, so a date without a zone takes 9 bytes
        // and one with a zone takes 10.
        writeU8(dt.hasZone ? code::DateTimeTz : code::DateTime);
        writeF64(double(dt.msSinceEpoch));
        if (dt.hasZone)
            writeU8(dt.utc ? 1 : 0);
        return;
    }
    case T::BigInt: {
        const QByteArray digits = value.bigIntDigits();
        if (digits.size() > 255)
            throw BoxError("Big integer has more than 255 digits.");
        writeU8(code::BigInt);
        writeU8(quint8(digits.size()));
        m_buf.append(digits);
        return;
    }
    case T::Record: {
        const auto record = value.toRecord();
        int typeId;
        RecordFields fields;
        // A GenericRecord carries its own type id and fields, so a record that was read without a
        // codec can be written again without one.
        if (auto *generic = dynamic_cast<const GenericRecord *>(record.get())) {
            typeId = generic->typeId();
            fields = generic->fields();
        } else {
            const RecordCodec *codec = m_codecs.forObject(*record);
            if (!codec)
                throw BoxError(
                    QStringLiteral("Cannot write, unknown type: %1. Did you forget to register a codec?")
                        .arg(typeNameOf(*record)));
            typeId = codec->typeId;
            fields = codec->write(*record);
        }
        if (fields.size() > 255)
            throw BoxError(QStringLiteral("A record of type %1 has more than 255 fields.").arg(typeId));
        // Type ids are shifted past the built-in codes so that one byte tells both: type 3 is
        // stored as 35, and the readers subtract FirstRecord again.
        writeU8(quint8(typeId + code::FirstRecord));
        writeU8(quint8(fields.size()));
        // Each field carries its index, so fields may come in any order and with gaps.
        for (const auto &[index, field] : fields) {
            writeU8(index);
            writeValue(field);
        }
        return;
    }
    }
}

// The length counts the whole frame, including its own four bytes and the checksum. Deleting
// integer key 7 gives 4 + 5 + 4 = 13 bytes. A stored null adds its code byte and gives 14, which
// keeps it distinct from a deletion.
quint32 ValueWriter::writeFrame(const BoxKey &key, const BoxValue *value) {
    // Kept as an offset, not a pointer, because each append may move the buffer's storage.
    const qsizetype start = m_buf.size();
    writeU32(0); // the length, filled in below
    writeKey(key);
    if (value)
        writeValue(*value);
    const qsizetype length = m_buf.size() - start + 4;
    if (length > qsizetype(std::numeric_limits<quint32>::max()))
        throw BoxError(QStringLiteral("The value of key %1 is too large for a frame.").arg(key.describe()));
    const quint32 le = qToLittleEndian(quint32(length));
    std::memcpy(m_buf.data() + start, &le, 4);
    // Computed only after the real length has replaced the placeholder, since the checksum covers
    // the length field as well as the key and value.
    writeU32(crc32Of(m_buf.constData() + start, length - 4));
    return quint32(length);
}

// ---- reading -------------------------------------------------------------------------

QString StringInterner::get(const char *data, qsizetype size) {
    // The hash only picks the slot; comparing the full bytes decides whether the text is the same.
    // Two texts that share a slot evict each other but are not mixed up.
    const std::string_view view(data, size_t(size));
    Slot &slot = m_slots[qHashBits(data, size_t(size)) % kSlots];
    // An unused slot holds an empty view and an empty QString, so an empty text matches it and
    // correctly gets an empty string.
    if (slot.bytes != view) {
        slot.bytes = view;
        slot.string = QString::fromUtf8(data, size);
    }
    return slot.string;
}

// The range is checked before the pointer moves, so a count that runs past the end throws without
// touching bytes outside. Longer texts bypass the interner, which keeps its slots for short,
// repeated ones.
QString ValueReader::readUtf8(qsizetype n) {
    need(n);
    const char *p = m_p;
    m_p += n;
    if (m_interner && n <= StringInterner::kMaxLength)
        return m_interner->get(p, n);
    return QString::fromUtf8(p, n);
}

void ValueReader::notEnoughBytes() {
    throw BoxError(kNotEnoughBytes);
}

double ValueReader::readF64() {
    need(8);
    quint64 bits;
    // Copied with memcpy because a payload can start at any address, and a direct load of a
    // misaligned quint64 would be undefined.
    std::memcpy(&bits, m_p, 8);
    m_p += 8;
    bits = qFromLittleEndian(bits);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// A stored double may be fractional, NaN or beyond the qint64 range; going through doubleToInt
// gives each of these a defined integer.
qint64 ValueReader::readIntPayload() {
    return doubleToInt(readF64());
}

BoxKey ValueReader::readKey() {
    const quint8 kind = readU8();
    if (kind == 0)
        return BoxKey(readU32());
    if (kind == 1) {
        // Through the interner as well: records repeat their own key in a field (msgKey,
        // msgListKey, ...), which then shares this string.
        return BoxKey(readUtf8(readU8()));
    }
    throw BoxError(kUnsupportedKey);
}

// Must move exactly as far as readKey and refuse the same kinds, or the value after the key would
// be read from the wrong place.
void ValueReader::skipKey() {
    const quint8 kind = readU8();
    if (kind == 0) {
        need(4);
        m_p += 4;
        return;
    }
    if (kind == 1) {
        const quint8 n = readU8();
        need(n);
        m_p += n;
        return;
    }
    throw BoxError(kUnsupportedKey);
}

// Reads one code byte and then its payload, calling itself for nested items. Counts are tested
// against the bytes left before anything is reserved, so a damaged count throws instead of asking
// for a huge allocation.
BoxValue ValueReader::readValue() {
    const quint8 c = readU8();
    switch (c) {
    case code::Null:
        return {};
    case code::Int:
        return readIntPayload();
    case code::Double:
        return readF64();
    case code::Bool:
        return readU8() != 0;
    case code::String:
        return readUtf8(readU32());
    case code::Bytes: {
        const quint32 n = readU32();
        need(n);
        QByteArray b(m_p, n);
        m_p += n;
        return BoxValue::fromBytes(std::move(b));
    }
    case code::IntList: {
        const quint32 n = readU32();
        // Widened before multiplying: in 32 bits a count of 536870912 times 8 would wrap to 0 and
        // pass the check.
        need(qsizetype(n) * 8);
        QList<qint64> list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            list.append(readIntPayload());
        return BoxValue::fromIntList(std::move(list));
    }
    case code::DoubleList: {
        const quint32 n = readU32();
        need(qsizetype(n) * 8);
        QList<double> list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            list.append(readF64());
        return BoxValue::fromDoubleList(std::move(list));
    }
    case code::BoolList: {
        const quint32 n = readU32();
        // One check covers the whole list, since every item is one byte; the loop can then move
        // the pointer without testing again.
        need(n);
        QList<bool> list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            list.append(*m_p++ != 0);
        return BoxValue::fromBoolList(std::move(list));
    }
    case code::StringList: {
        const quint32 n = readU32();
        need(qsizetype(n) * 4); // every item has at least its count
        QStringList list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            list.append(readUtf8(readU32()));
        }
        return BoxValue(std::move(list));
    }
    case code::List: {
        const quint32 n = readU32();
        need(n); // every item has at least its code
        BoxList list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            list.push_back(readValue());
        return BoxValue::fromList(std::move(list));
    }
    case code::Map: {
        const quint32 n = readU32();
        need(qsizetype(n) * 2);
        BoxMap map;
        map.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            // The key is read in its own statement because C++ does not fix the order in which
            // function arguments are evaluated; two reads in one call could swap key and value.
            BoxValue k = readValue();
            map.emplace_back(std::move(k), readValue());
        }
        return BoxValue::fromMap(std::move(map));
    }
    case code::DateTime:
        return BoxValue::fromDateTime({readIntPayload(), false, false});
    case code::DateTimeTz: {
        // The milliseconds are taken first, as the zone flag comes after them in the bytes.
        const qint64 ms = readIntPayload();
        return BoxValue::fromDateTime({ms, true, readU8() != 0});
    }
    case code::BigInt: {
        const quint8 n = readU8();
        need(n);
        QByteArray digits(m_p, n);
        m_p += n;
        return BoxValue::fromBigInt(std::move(digits));
    }
    default:
        // Codes from 32 up are records, so 35 means type 3. Codes below that with no case here, 12
        // to 15 and 19 to 31, end in the error.
        if (c >= code::FirstRecord)
            return readRecord(c - code::FirstRecord);
        throw BoxError(
            QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register a codec?").arg(c));
    }
}

inline void ValueReader::skipOne() {
    // Map members and record fields are mostly scalars and strings: stepped over here, without a
    // call each (an open does this for every field of every stored value).
    need(1);
    // Looks at the code without consuming it, because the default branch hands over to skipValue,
    // which reads that byte itself. The sizes here therefore include the code byte: 9 for a number
    // is 1 + 8.
    switch (quint8(*m_p)) {
    case code::Null:
        ++m_p;
        return;
    case code::Int:
    case code::Double:
        need(9);
        m_p += 9;
        return;
    case code::Bool:
        need(2);
        m_p += 2;
        return;
    case code::String: {
        need(5);
        const quint32 n = readU32At(m_p + 1);
        m_p += 5;
        need(n);
        m_p += n;
        return;
    }
    default:
        skipValue();
    }
}

// Consumes the same bytes as readValue for each code. A case added there needs its counterpart
// here, or stepping over a value would end at a different position than reading it.
void ValueReader::skipValue() {
    const quint8 c = readU8();
    switch (c) {
    case code::Null:
        return;
    case code::Int:
    case code::Double:
    case code::DateTime:
        need(8);
        m_p += 8;
        return;
    case code::DateTimeTz:
        need(9);
        m_p += 9;
        return;
    case code::Bool:
        need(1);
        m_p += 1;
        return;
    case code::String:
    case code::Bytes:
    // These three share one layout when skipped: a count, then that many bytes.
    case code::BoolList: {
        const quint32 n = readU32();
        need(n);
        m_p += n;
        return;
    }
    case code::IntList:
    case code::DoubleList: {
        const quint32 n = readU32();
        need(qsizetype(n) * 8);
        m_p += qsizetype(n) * 8;
        return;
    }
    case code::StringList: {
        const quint32 n = readU32();
        need(qsizetype(n) * 4);
        for (quint32 i = 0; i < n; ++i) {
            const quint32 len = readU32();
            need(len);
            m_p += len;
        }
        return;
    }
    case code::List: {
        const quint32 n = readU32();
        need(n);
        for (quint32 i = 0; i < n; ++i)
            skipOne();
        return;
    }
    case code::Map: {
        const quint32 n = readU32();
        need(qsizetype(n) * 2);
        for (quint32 i = 0; i < n; ++i) {
            skipOne();
            skipOne();
        }
        return;
    }
    case code::BigInt: {
        const quint8 n = readU8();
        need(n);
        m_p += n;
        return;
    }
    default:
        if (c >= code::FirstRecord)
            return skipRecord(c - code::FirstRecord);
        throw BoxError(
            QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register a codec?").arg(c));
    }
}

// Called with the position just after the code byte. With a schema it notes the code of each field
// and tests the rules afterwards, without building anything.
void ValueReader::skipRecord(int typeId) {
    const char *start = m_p;
    const RecordCodec *codec = m_codecs.byTypeId(typeId);
    if (!codec && !m_codecs.genericFallback())
        throw BoxError(QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register a codec?")
                           .arg(typeId + code::FirstRecord));
    if (codec && !codec->schema) {
        // Only building the record can tell whether its codec takes it.
        m_p = start;
        // The record is built only for the errors it may raise and is then dropped.
        readRecord(typeId);
        return;
    }
    // One slot for each possible index byte, so no index can fall outside. The type is wider than
    // a byte because -1 has to mean absent, while 0 is the code of a stored null.
    std::array<qint16, 256> last;
    last.fill(-1);
    const quint8 count = readU8();
    for (quint8 i = 0; i < count; ++i) {
        const quint8 index = readU8();
        // skipOne would check this too, but the code is looked at here first.
        need(1);
        const quint8 c = quint8(*m_p);
        // A repeated index overwrites the earlier code, matching the rule that the last occurrence
        // counts. A string followed by a null in field 3 leaves 0, so a String rule reports it as
        // missing.
        last[index] = qint16(c);
        skipOne();
    }
    if (!codec)
        return;
    const RecordSchema &schema = *codec->schema;
    for (const FieldRule &rule : schema.rules) {
        const int c = last[rule.index];
        // A stored null counts as missing. Only IntOrNull and Any let such a field pass.
        const bool missing = c < 0 || c == code::Null;
        const char *problem = nullptr;
        switch (rule.kind) {
        case FieldRule::String:
            problem = missing ? "is missing" : c != code::String ? "is not a string" : nullptr;
            break;
        case FieldRule::Int:
            problem = missing ? "is missing" : c != code::Int ? "is not an integer" : nullptr;
            break;
        case FieldRule::IntOrNull:
            problem = !missing && c != code::Int ? "is not an integer" : nullptr;
            break;
        case FieldRule::Bool:
            problem = missing ? "is missing" : c != code::Bool ? "is not a boolean" : nullptr;
            break;
        case FieldRule::Any:
            break;
        }
        if (problem)
            throw BoxError(QStringLiteral("%1 field %2 (%3) %4")
                               .arg(QLatin1String(schema.record))
                               .arg(rule.index)
                               .arg(QLatin1String(rule.name), QLatin1String(problem)));
    }
}

// ---- peeking into records ------------------------------------------------------------

namespace {
// Steps over records of any type without asking their codecs.
const CodecRegistry &lenientCodecs() {
    // Built once, on first use, and shared by all peeks. With no codec registered and the fallback
    // on, skipRecord steps over the fields of any type and returns before it would test a schema.
    static const CodecRegistry codecs = [] {
        CodecRegistry c;
        c.setGenericFallback(true);
        return c;
    }();
    return codecs;
}
} // namespace

// Expects the code byte, the field count, then index and value for each field. The bytes 35 1 9 3
// 1 give type 3 with one field, index 9, whose value starts at the Bool code 3. Input that is no
// record yields nothing, while a field value that is cut short throws from the reader.
std::optional<RecordPeek> RecordPeek::of(const char *value, qsizetype size) {
    if (size < 2 || quint8(value[0]) < code::FirstRecord)
        return std::nullopt;
    RecordPeek peek;
    peek.m_typeId = quint8(value[0]) - code::FirstRecord;
    peek.m_end = value + size;
    const quint8 count = quint8(value[1]);
    if (count > kMaxFields)
        return std::nullopt;
    // The bytes were checked when the box opened; only the field boundaries are needed.
    const char *p = value + 2;
    for (quint8 i = 0; i < count; ++i) {
        if (p >= peek.m_end)
            return std::nullopt;
        peek.m_fields[i] = {quint8(*p), p + 1};
        // Only skipping a value reveals where it ends, and so where the next field's index byte
        // stands.
        ValueReader step(p + 1, peek.m_end - p - 1, lenientCodecs());
        step.skipValue();
        p = step.position();
    }
    peek.m_count = count;
    return peek;
}

// Searches from the back so that the last of several equal indexes wins. Only the first m_count
// entries are filled; the rest of the array is uninitialised.
const char *RecordPeek::find(quint8 index) const {
    for (int i = m_count - 1; i >= 0; --i)
        if (m_fields[i].index == index)
            return m_fields[i].value;
    return nullptr;
}

// A result of Null covers both an absent field and a stored null; callers cannot tell them apart.
quint8 RecordPeek::code(quint8 index) const {
    const char *v = find(index);
    return v ? quint8(*v) : quint8(code::Null);
}

// The code test also guards the load: an Int is followed by eight bytes, which the skip in of()
// has already found to be present. Doubles and dates give 0 too, although their payload has the
// same width.
qint64 RecordPeek::integer(quint8 index) const {
    const char *v = find(index);
    if (!v || quint8(*v) != code::Int)
        return 0;
    quint64 bits;
    std::memcpy(&bits, v + 1, 8);
    bits = qFromLittleEndian(bits);
    double d;
    std::memcpy(&d, &bits, 8);
    return doubleToInt(d);
}

// The text starts five bytes in, after the code and the four-byte count. Its extent was checked
// when of() stepped over the field.
QString RecordPeek::string(quint8 index, StringInterner *interner) const {
    const char *v = find(index);
    if (!v || quint8(*v) != code::String)
        return {};
    const qsizetype n = readU32At(v + 1);
    if (interner && n <= StringInterner::kMaxLength)
        return interner->get(v + 5, n);
    return QString::fromUtf8(v + 5, n);
}

// Walks the pairs in stored order and decodes only the value of the matching key. Unlike record
// fields, the first match wins here.
BoxValue RecordPeek::member(quint8 index, QLatin1StringView name, const CodecRegistry &codecs) const {
    const char *v = find(index);
    if (!v || quint8(*v) != code::Map)
        return {};
    const quint32 n = readU32At(v + 1);
    const char *p = v + 5;
    for (quint32 i = 0; i < n; ++i) {
        // The first member whose key is that string, as BoxValue::member finds it.
        const bool match = quint8(*p) == code::String && readU32At(p + 1) == quint32(name.size()) &&
                           std::memcmp(p + 5, name.data(), size_t(name.size())) == 0;
        // Keys and unwanted values are stepped over leniently, so a record type unknown to the
        // caller does not stop the search. The wanted value is decoded with the caller's codecs
        // and can throw if they lack its type.
        ValueReader key(p, m_end - p, lenientCodecs());
        key.skipValue();
        if (match)
            return ValueReader(key.position(), m_end - key.position(), codecs).readValue();
        ValueReader value(key.position(), m_end - key.position(), lenientCodecs());
        value.skipValue();
        p = value.position();
    }
    return {};
}

// Starts just after the code byte. All fields are read before the codec sees any, so it receives
// them as one table, and nested records are already built by then.
BoxValue ValueReader::readRecord(int typeId) {
    const RecordCodec *codec = m_codecs.byTypeId(typeId);
    if (!codec && !m_codecs.genericFallback())
        throw BoxError(QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register a codec?")
                           .arg(typeId + code::FirstRecord));
    const quint8 count = readU8();
    RecordFields fields;
    fields.reserve(count);
    for (quint8 i = 0; i < count; ++i) {
        const quint8 index = readU8();
        fields.emplace_back(index, readValue());
    }
    // Without a codec the fields are kept as read, together with the type id, which is what the
    // writer needs to store the record again.
    if (!codec)
        return std::shared_ptr<BoxObject>(new GenericRecord(typeId, std::move(fields)));
    // A codec may throw or return null to refuse the fields; null becomes an error here so that a
    // returned record always has an object.
    auto object = codec->read(FieldTable(std::move(fields)));
    if (!object)
        throw BoxError(QStringLiteral("The codec of type %1 returned no record.").arg(typeId));
    return object;
}

} // namespace quorix::store

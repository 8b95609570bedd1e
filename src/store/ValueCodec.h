#pragma once
// The byte encoding of keys, values and frames (little-endian throughout).

#include "BoxKey.h"
#include "BoxValue.h"

#include <QByteArray>
#include <QtEndian>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace quorix::store {

class CodecRegistry;

namespace code {
enum : quint8 {
    Null = 0,
    Int = 1,
    Double = 2,
    Bool = 3,
    String = 4,
    Bytes = 5,
    IntList = 6,
    DoubleList = 7,
    BoolList = 8,
    StringList = 9,
    List = 10,
    Map = 11,
    RefList = 12,
    DateTime = 16,
    BigInt = 17,
    DateTimeTz = 18,
    FirstRecord = 32,
};
}

inline quint32 readU32At(const char *p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

// Appends encoded data to a growing byte buffer.
class ValueWriter {
public:
    ValueWriter(QByteArray &buffer, const CodecRegistry &codecs) : m_buf(buffer), m_codecs(codecs) {}

    void writeKey(const BoxKey &key);
    void writeValue(const BoxValue &value);
    // One whole frame: length, key, value (omitted for a deletion), CRC-32. Returns its length.
    quint32 writeFrame(const BoxKey &key, const BoxValue *value);

    void writeU8(quint8 v) { m_buf.append(char(v)); }
    void writeU32(quint32 v);
    void writeF64(double v);
    void writeUtf8(const QString &s); // 4-byte count and bytes

private:
    QByteArray &m_buf;
    const CodecRegistry &m_codecs;
};

// Shares one QString among equal short strings while a file is read. Cached records repeat
// the same texts endlessly (map member names, group ids, names, avatar addresses), so sharing
// them saves most of an open's allocations and much of its memory. A small direct-mapped table:
// a string that is not in its slot takes it over, so unique strings cost little and the table
// never grows. The views point into the bytes being read, so an interner must not outlive them.
class StringInterner {
public:
    static constexpr qsizetype kMaxLength = 64;
    QString get(const char *data, qsizetype size);

private:
    struct Slot {
        std::string_view bytes;
        QString string;
    };
    static constexpr size_t kSlots = 4096;
    // On the heap: 160 KB is too much for the stack of whatever thread reads a file.
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
};

// Reads encoded data from a byte range; reading past its end throws "Not enough bytes available.".
class ValueReader {
public:
    ValueReader(const char *data, qsizetype size, const CodecRegistry &codecs,
                StringInterner *interner = nullptr)
        : m_p(data), m_end(data + size), m_codecs(codecs), m_interner(interner) {}

    BoxKey readKey();
    // Steps over a key with the checks readKey makes, building nothing.
    void skipKey();
    BoxValue readValue();
    // Steps over one value with every check that reading it makes (kinds, lengths, unknown
    // codes, and the codecs' requirements of nested records), building nothing unless a record
    // type has no schema to check against.
    void skipValue();
    const char *position() const { return m_p; }
    bool atEnd() const { return m_p == m_end; }
    qsizetype remaining() const { return m_end - m_p; }

private:
    // Inline: an open steps over every byte of every value with these.
    void need(qsizetype n) const {
        if (Q_UNLIKELY(n < 0 || m_end - m_p < n))
            notEnoughBytes();
    }
    [[noreturn]] static void notEnoughBytes();
    quint8 readU8() {
        need(1);
        return quint8(*m_p++);
    }
    quint32 readU32() {
        need(4);
        const quint32 v = readU32At(m_p);
        m_p += 4;
        return v;
    }
    double readF64();
    qint64 readIntPayload();
    BoxValue readRecord(int typeId);
    void skipRecord(int typeId);
    void skipOne();
    QString readUtf8(qsizetype n);

    const char *m_p;
    const char *m_end;
    const CodecRegistry &m_codecs;
    StringInterner *m_interner;
};

// One stored record's fields, read from its bytes without building the record: where each
// field's value starts (the last occurrence of an index wins, as when reading). The bytes must
// have been checked (a frame of an open box).
class RecordPeek {
public:
    // `value` starts with the value's code; nothing when it is not a record (or one with very
    // many fields).
    static std::optional<RecordPeek> of(const char *value, qsizetype size);
    int typeId() const { return m_typeId; }
    quint8 code(quint8 index) const;    // the field's value code; 0 (null) when missing
    qint64 integer(quint8 index) const; // an integer field (code 1); 0 otherwise
    QString string(quint8 index, StringInterner *interner = nullptr) const; // code 4; empty otherwise
    // A string-keyed member of a map field, decoded (null when the field is no map or lacks it).
    BoxValue member(quint8 index, QLatin1StringView name, const CodecRegistry &codecs) const;

private:
    struct Field {
        quint8 index;
        const char *value;
    };
    const char *find(quint8 index) const;
    const char *m_end = nullptr;
    int m_typeId = -1;
    quint8 m_count = 0;
    static constexpr int kMaxFields = 32; // more: no peek, read the record
    std::array<Field, kMaxFields> m_fields;
};

// Standard CRC-32 (that of zlib and ISO-HDLC).
quint32 crc32Of(const char *data, qsizetype size);

// Whether an integer reads back from a box as itself. The file keeps integers (also in lists,
// dates and records) as binary64, so one beyond 2^53 that a double cannot hold is read back as
// a neighbour; such numbers belong in a big integer.
bool keepsIntExactly(qint64 value);

} // namespace quorix::store

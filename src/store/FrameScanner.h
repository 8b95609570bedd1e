#pragma once
// Walks the frames of a data file. Stops at the first bad frame (torn, impossible length,
// checksum mismatch) and reports where the good part ends; a frame with a good checksum
// whose key or value cannot be decoded throws FrameDecodeError instead.

#include "BoxError.h"
#include "ValueCodec.h"

#include <optional>

namespace quorix::store {

struct ScannedFrame {
    BoxKey key;
    BoxValue value;
    bool deletion = false;
    qint64 offset = 0;
    quint32 length = 0;
};

struct ScanResult {
    qint64 goodEnd = 0;   // offset just past the last good frame
    bool complete = true; // false when a bad frame was met before the end
    QString badReason;    // why the frame at goodEnd is bad
    // The bad part is only a frame that runs past the end of the file: what an interrupted
    // append leaves behind, not damage to frames once written whole.
    bool torn = false;
};

class FrameDecodeError : public BoxError {
public:
    FrameDecodeError(qint64 offset, std::optional<BoxKey> key, const QString &reason)
        : BoxError(describe(offset, key, reason)), m_offset(offset), m_key(std::move(key)), m_reason(reason) {
    }
    qint64 offset() const { return m_offset; }
    const std::optional<BoxKey> &key() const { return m_key; }
    const QString &reason() const { return m_reason; }

private:
    static QString describe(qint64 offset, const std::optional<BoxKey> &key, const QString &reason) {
        return key ? QStringLiteral("frame at offset %1, key %2: %3").arg(offset).arg(key->describe(), reason)
                   : QStringLiteral("frame at offset %1: %2").arg(offset).arg(reason);
    }
    qint64 m_offset;
    std::optional<BoxKey> m_key;
    QString m_reason;
};

// Decode: every frame's key and value are built. Check: keys and values are checked as reading
// them would, but not built (ScannedFrame::key and value stay null); the caller reads them later
// from the bytes.
enum class ScanMode { Decode, Check };

template <class OnFrame>
ScanResult scanFrames(const char *data, qint64 size, const CodecRegistry &codecs, OnFrame &&onFrame,
                      ScanMode mode = ScanMode::Decode) {
    ScanResult result;
    qint64 p = 0;
    ScannedFrame frame;
    StringInterner interner;
    while (p < size) {
        const qint64 left = size - p;
        if (left < 4)
            return {p, false, QStringLiteral("torn frame: %1 bytes where a length was expected").arg(left),
                    true};
        const quint32 length = readU32At(data + p);
        if (length < 8)
            return {p, false, QStringLiteral("impossible frame length %1").arg(length)};
        if (qint64(length) > left)
            return {p, false,
                    QStringLiteral("torn frame: length %1 but only %2 bytes left").arg(length).arg(left),
                    true};
        if (crc32Of(data + p, length - 4) != readU32At(data + p + length - 4))
            return {p, false, QStringLiteral("checksum mismatch")};

        ValueReader reader(data + p + 4, length - 8, codecs, &interner);
        std::optional<BoxKey> key;
        try {
            if (mode == ScanMode::Check) {
                reader.skipKey();
                frame.deletion = reader.atEnd();
                if (!frame.deletion)
                    reader.skipValue();
            } else {
                key = reader.readKey();
                frame.deletion = reader.atEnd();
                frame.value = frame.deletion ? BoxValue() : reader.readValue();
            }
            if (!reader.atEnd())
                throw BoxError(QStringLiteral("%1 bytes left over after the value").arg(reader.remaining()));
        } catch (const FrameDecodeError &) {
            throw;
        } catch (const BoxError &e) {
            // The key is built only now when it was stepped over, so that the error names it.
            if (!key && mode == ScanMode::Check) {
                try {
                    key = ValueReader(data + p + 4, length - 8, codecs).readKey();
                } catch (const BoxError &) {
                }
            }
            throw FrameDecodeError(p, key, e.message());
        }
        if (key)
            frame.key = std::move(*key);
        frame.offset = p;
        frame.length = length;
        onFrame(frame);
        p += length;
    }
    result.goodEnd = p;
    return result;
}

// The first offset at or after `from` where a whole frame with a matching checksum starts, or
// -1. Used to find the good frames that follow a damaged part of a file.
inline qint64 findFrameFrom(const char *data, qint64 size, qint64 from) {
    for (qint64 q = from; q + 8 <= size; ++q) {
        const quint32 length = readU32At(data + q);
        if (length < 8 || qint64(length) > size - q)
            continue;
        // A key starts every frame: an integer key (kind 0, 4 bytes) or a string key (kind 1,
        // its length byte and bytes). Checked first, since it rules out most offsets cheaply.
        const quint8 kind = quint8(data[q + 4]);
        if (kind > 1 || (kind == 0 && length < 13) ||
            (kind == 1 && (length < 10 || quint8(data[q + 5]) > length - 10)))
            continue;
        if (crc32Of(data + q, length - 4) == readU32At(data + q + length - 4))
            return q;
    }
    return -1;
}

} // namespace quorix::store

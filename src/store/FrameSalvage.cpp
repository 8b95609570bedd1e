#include "FrameSalvage.h"

namespace quorix::store {

Salvage salvageFrames(const char *data, qint64 size, const CodecRegistry &codecs) {
    return salvageAfter(data, size, codecs,
                        scanFrames(
                            data, size, codecs, [](ScannedFrame &) {}, ScanMode::Check));
}

Salvage salvageAfter(const char *data, qint64 size, const CodecRegistry &codecs, const ScanResult &first) {
    Salvage result;
    result.fileSize = size;
    ScanResult scan = first;
    result.goodEnd = scan.goodEnd;
    qint64 bad = scan.goodEnd;
    QString reason = scan.badReason;
    while (bad < size) {
        // Look for the next good frame after the bad one, then read on from there.
        qint64 next = bad + 1;
        qint64 found = -1;
        while ((found = findFrameFrom(data, size, next)) >= 0) {
            const size_t before = result.frames.size();
            try {
                scan = scanFrames(
                    data + found, size - found, codecs,
                    [&](ScannedFrame &frame) {
                        result.frames.push_back({found + frame.offset, frame.length, frame.deletion});
                    },
                    ScanMode::Check);
                break;
            } catch (const FrameDecodeError &e) {
                // A checksum that matches by chance, or a frame whose contents are damaged too:
                // keep the frames read before it and look further.
                if (e.offset() > 0) {
                    scan.goodEnd = e.offset();
                    scan.complete = false;
                    scan.badReason = e.message();
                    break;
                }
                result.frames.resize(before);
                next = found + 1;
            }
        }
        if (found < 0) {
            result.damaged.push_back({bad, size, reason});
            break;
        }
        result.damaged.push_back({bad, found, reason});
        if (scan.complete)
            break;
        bad = found + scan.goodEnd;
        reason = scan.badReason;
    }
    return result;
}

} // namespace quorix::store

#pragma once
// The good frames that follow the damaged parts of a data file: after the first bad frame, the
// next offset where a whole frame with a matching checksum (and a key and value that decode)
// starts, as often as the file needs. Frames before the damage are what an open keeps; these are
// what it drops. Used by `quorix-box salvage` and by the recovery from a kept damaged copy.

#include "FrameScanner.h"

#include <vector>

namespace quorix::store {

struct SalvagedFrame {
    qint64 offset = 0;
    quint32 length = 0;
    bool deletion = false;
};

struct DamagedRange {
    qint64 from = 0;
    qint64 to = 0; // the next good frame, or the end of the file
    QString reason;
};

struct Salvage {
    qint64 fileSize = 0;
    qint64 goodEnd = 0; // where the open would cut the file
    std::vector<DamagedRange> damaged;
    std::vector<SalvagedFrame> frames; // in file order; keys and values are read from the bytes
};

// Every frame is checked as an open checks it, but nothing is built.
Salvage salvageFrames(const char *data, qint64 size, const CodecRegistry &codecs);
// The same after a scan from the start that stopped at a bad frame (the open's own).
Salvage salvageAfter(const char *data, qint64 size, const CodecRegistry &codecs, const ScanResult &first);

} // namespace quorix::store

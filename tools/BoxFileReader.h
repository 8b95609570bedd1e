#pragma once
// Reads a box data file without opening the box: no lock file is created or left behind,
// and a torn tail is reported rather than truncated.

#include "store/Box.h"
#include "store/CodecRegistry.h"
#include "store/FrameScanner.h"

#include <map>

namespace quorix::tools {

struct Inspection {
    std::map<store::BoxKey, store::BoxValue> live; // in key order
    qint64 frames = 0;
    qint64 obsolete = 0;
    qint64 fileSize = 0;
    store::ScanResult scan;
};

// Throws store::BoxError (a held lock, an unreadable file) or store::FrameDecodeError.
Inspection inspectBoxFile(const QString &path, const store::CodecRegistry &codecs);

// The good frames that follow the first damaged part of a file, found by looking for the next
// offset where a whole frame with a matching checksum (and a key and value that decode) starts,
// as often as the file needs. Frames before the damage are what an open keeps; these are what
// it drops.
struct SalvagedFrame {
    qint64 offset = 0;
    quint32 length = 0;
    store::BoxKey key;
    store::BoxValue value;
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
    std::vector<SalvagedFrame> frames; // in file order
};
Salvage salvageBoxFile(const QString &path, const store::CodecRegistry &codecs);

} // namespace quorix::tools

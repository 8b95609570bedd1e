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

} // namespace quorix::tools

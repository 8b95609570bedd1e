#pragma once
// Reads a box data file without opening the box: no lock file is created or left behind,
// and a torn tail is reported rather than truncated. The file is mapped and indexed the way an
// open indexes it (every frame checked, nothing built); keys and values are read from the
// frames one at a time, so that a reader can stream them out in little more memory than the file.

#include "store/BoxFiles.h"
#include "store/BoxIndex.h"
#include "store/CodecRegistry.h"
#include "store/FrameSalvage.h"
#include "store/FrameScanner.h"

#include <memory>

namespace quorix::tools {

// A box file held open (and locked against the program) while it is read.
struct MappedBoxFile {
    std::unique_ptr<store::LockFile> lock;
    std::unique_ptr<store::FileBytes> bytes;
};

struct Inspection {
    MappedBoxFile file;
    store::BoxIndex live; // the live keys, in key order through live.order()
    qint64 frames = 0;
    qint64 obsolete = 0;
    qint64 fileSize = 0;
    store::ScanResult scan;
};

// Throws store::BoxError (a held lock, an unreadable file) or store::FrameDecodeError.
std::unique_ptr<Inspection> inspectBoxFile(const QString &path, const store::CodecRegistry &codecs);

struct SalvageReading {
    MappedBoxFile file;
    store::Salvage salvage;
};
std::unique_ptr<SalvageReading> salvageBoxFile(const QString &path, const store::CodecRegistry &codecs);

// The key and the value of a frame (null for a deletion), built from its bytes.
store::BoxKey keyOfFrame(const char *frame, quint32 length, const store::CodecRegistry &codecs);
store::BoxValue valueOfFrame(const char *frame, quint32 length, const store::CodecRegistry &codecs);

} // namespace quorix::tools

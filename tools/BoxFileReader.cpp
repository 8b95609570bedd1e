/*
 * Takes the box's lock, loads the file's bytes and hands them either to a checking scan that
 * indexes the live keys or to a salvage. Both results own the lock and the bytes, so pointers into
 * the frames stay good only while the result lives. Keys and values are decoded afterwards, one
 * frame at a time.
 */
#include "BoxFileReader.h"

#include "store/ValueCodec.h"

#include <QFileInfo>

namespace quorix::tools {

using namespace quorix::store;

namespace {

MappedBoxFile mapLocked(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw BoxError(QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        throw BoxError(QStringLiteral("%1: not a regular file").arg(path));
    // Refuse a box that a running program has open: its file may be changing under us. The lock
    // is held while the file is read, so that no open cuts it meanwhile.
    QString lockPath = path;
    // Only a trailing .vesk is cut off: a/x.vesk is locked through a/x.lock, but a/x.bak through
    // a/x.bak.lock.
    if (lockPath.endsWith(QLatin1String(".vesk")))
        lockPath.chop(5);
    MappedBoxFile file;
    file.lock = std::make_unique<LockFile>();
    file.lock->acquireExisting(lockPath + QLatin1String(".lock"), info.completeBaseName());
    file.bytes = FileBytes::load(path);
    return file;
}

} // namespace

// Leaves out four bytes at each end of the frame, so a frame of 20 bytes gives the reader 12. The
// length must be that of a whole frame, at least 8.
BoxKey keyOfFrame(const char *frame, quint32 length, const CodecRegistry &codecs) {
    return ValueReader(frame + 4, qsizetype(length) - 8, codecs).readKey();
}

BoxValue valueOfFrame(const char *frame, quint32 length, const CodecRegistry &codecs) {
    ValueReader reader(frame + 4, qsizetype(length) - 8, codecs);
    // The key is read only to move the reader on to the value.
    reader.readKey();
    return reader.atEnd() ? BoxValue() : reader.readValue();
}

std::unique_ptr<SalvageReading> salvageBoxFile(const QString &path, const CodecRegistry &codecs) {
    auto result = std::make_unique<SalvageReading>();
    result->file = mapLocked(path);
    result->salvage = salvageFrames(result->file.bytes->data(), result->file.bytes->size(), codecs);
    return result;
}

std::unique_ptr<Inspection> inspectBoxFile(const QString &path, const CodecRegistry &codecs) {
    auto result = std::make_unique<Inspection>();
    result->file = mapLocked(path);
    const char *data = result->file.bytes->data();
    result->fileSize = result->file.bytes->size();
    result->scan = scanFrames(
        data, result->fileSize, codecs,
        [&](ScannedFrame &frame) {
            ++result->frames;
            if (result->live.load(data + frame.offset, frame.offset, frame.length, frame.deletion))
                ++result->obsolete;
        },
        ScanMode::Check);
    result->live.finishLoading();
    return result;
}

} // namespace quorix::tools

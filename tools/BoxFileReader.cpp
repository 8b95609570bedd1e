/*
 * Reads a box data file from its raw bytes, under the box's lock, in two ways. One replays the
 * frames in file order into the newest value per key, counting what was overwritten; the other
 * looks past damage for later frames that still decode. Both take the lock before loading the
 * bytes and release it after the last scan.
 */
#include "BoxFileReader.h"

#include "store/BoxFiles.h"

#include <QFileInfo>

namespace quorix::tools {

using namespace quorix::store;

namespace {

// The lock sits beside the data file: /d/msgs.vesk gives /d/msgs.lock and the name msgs. A path
// without that ending just gets .lock appended.
void lockOrRefuse(const QString &path, LockFile &lock) {
    const QFileInfo info(path);
    if (!info.exists())
        throw BoxError(QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        throw BoxError(QStringLiteral("%1: not a regular file").arg(path));
    // Refuse a box that a running program has open: its file may be changing under us.
    QString lockPath = path;
    if (lockPath.endsWith(QLatin1String(".vesk")))
        lockPath.chop(5);
    lock.acquireExisting(lockPath + QLatin1String(".lock"), info.completeBaseName());
}

} // namespace

Salvage salvageBoxFile(const QString &path, const CodecRegistry &codecs) {
    LockFile lock;
    lockOrRefuse(path, lock);
    Salvage result;
    const auto bytes = FileBytes::load(path);
    const char *data = bytes->data();
    const qint64 size = bytes->size();
    result.fileSize = size;

    // This pass finds where the leading good frames end and drops them, since the result lists
    // what follows the damage. An undamaged file has goodEnd equal to size and skips the loop.
    ScanResult scan = scanFrames(data, size, codecs, [](ScannedFrame &) {});
    result.goodEnd = scan.goodEnd;
    qint64 bad = scan.goodEnd;
    QString reason = scan.badReason;
    // With size 1000 and goodEnd 400, a frame found at 460 records damage 400 to 460. If its run
    // stops 300 bytes on, bad becomes 760, and with no further frame 760 to 1000 is recorded.
    while (bad < size) {
        // Look for the next good frame after the bad one, then read on from there.
        qint64 next = bad + 1;
        qint64 found = -1;
        while ((found = findFrameFrom(data, size, next)) >= 0) {
            try {
                // Offsets from this scan, also in its errors and goodEnd, count from found, so
                // found is added back.
                scan = scanFrames(data + found, size - found, codecs, [&](ScannedFrame &frame) {
                    result.frames.push_back({found + frame.offset, frame.length, frame.key,
                                             std::move(frame.value), frame.deletion});
                });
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
    lock.release(false);
    return result;
}

Inspection inspectBoxFile(const QString &path, const CodecRegistry &codecs) {
    LockFile lock;
    lockOrRefuse(path, lock);

    Inspection result;
    const auto bytes = FileBytes::load(path);
    result.fileSize = bytes->size();
    // Putting a key twice and then deleting it gives frames 3, obsolete 2 and no live entry.
    // Deleting a key that is not live adds to frames alone.
    result.scan = scanFrames(bytes->data(), bytes->size(), codecs, [&](ScannedFrame &frame) {
        ++result.frames;
        auto it = result.live.find(frame.key);
        if (it != result.live.end()) {
            ++result.obsolete;
            if (frame.deletion)
                result.live.erase(it);
            else
                it->second = std::move(frame.value);
        } else if (!frame.deletion) {
            result.live.emplace(frame.key, std::move(frame.value));
        }
    });
    lock.release(false);
    return result;
}

} // namespace quorix::tools

#include "BoxFileReader.h"

#include "store/BoxFiles.h"

#include <QFileInfo>

namespace quorix::tools {

using namespace quorix::store;

Inspection inspectBoxFile(const QString &path, const CodecRegistry &codecs) {
    const QFileInfo info(path);
    if (!info.exists())
        throw BoxError(QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        throw BoxError(QStringLiteral("%1: not a regular file").arg(path));

    // Refuse a box that a running program has open: its file may be changing under us.
    LockFile lock;
    QString lockPath = path;
    if (lockPath.endsWith(QLatin1String(".vesk")))
        lockPath.chop(5);
    lock.acquireExisting(lockPath + QLatin1String(".lock"), info.completeBaseName());

    Inspection result;
    const auto bytes = FileBytes::load(path);
    result.fileSize = bytes->size();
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

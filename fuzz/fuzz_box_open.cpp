// libFuzzer target: any bytes as a box data file. Opening must either succeed (possibly after
// cutting off a bad tail) or fail with a BoxError; it must never crash, hang or leak.

#include "store/BoxStore.h"
#include "store/FrameScanner.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

using namespace quorix::store;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Recovery is the common case here; its warning would drown the fuzzer's output.
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.store.warning=false\nquorix.store.info=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // In memory first: the frame and value decoder on its own.
    CodecRegistry codecs;
    codecs.setGenericFallback(true);
    try {
        scanFrames(reinterpret_cast<const char *>(data), qint64(size), codecs, [](ScannedFrame &) {});
    } catch (const BoxError &) {
    }

    // Then through real files, as the program opens a box, and a write after recovery.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.vesk"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    BoxStore store(dir.path());
    store.codecs().setGenericFallback(true);
    try {
        Box *box = store.openBox(QStringLiteral("fuzz"));
        for (const auto &[key, entry] : box->entries())
            (void)box->valueOf(key, entry).type();
        box->put(QStringLiteral("after"), 1);
        box->compact();
    } catch (const BoxError &) {
    }
    store.closeAll();
    return 0;
}

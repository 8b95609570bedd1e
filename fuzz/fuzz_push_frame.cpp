// libFuzzer target: the pushed frames of one connection. The input is split at newlines into
// text frames, each handed to the real push handling in turn, over a fresh cache in a scratch
// folder, so that a frame which changes what an earlier one stored (a transfer accepted, a like
// on a moment, the same message twice) is reached. A frame that cannot be read is dropped; the
// handling must never crash, throw or leave the cache unreadable.

#include "core/ChatFocus.h"
#include "core/CurrentUser.h"
#include "realtime/PushHandler.h"
#include "store/local/LocalStoreManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace quorix;

namespace {

constexpr qint64 Me = 10001; // the demo user 张伟 of the devserver, whom the recorded frames were pushed to

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Dropped frames log a warning each; that is the expected outcome here.
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("cache"));
    QDir(folder).removeRecursively();

    CurrentUser user;
    user.set(SessionUser{Me, QStringLiteral("alice"), QStringLiteral("Alice"), {}, {}});
    ChatFocus focus;
    // The conversation list shown with the chat "g" open: pushes for it, for others and for
    // notices all take their own branch.
    focus.update(true, false, QStringLiteral("g"));
    {
        store::LocalStoreManager cache([] { return QString::number(Me); });
        cache.init(folder);
        PushHandler push(&cache, &user, &focus);

        const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QByteArray &frame : input.split('\n'))
            push.handleFrame(QString::fromUtf8(frame));
    }

    // What the handling stored opens again as a cache.
    store::LocalStoreManager reopened([] { return QString::number(Me); });
    try {
        reopened.init(folder);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the cache the pushes left does not open again: %s\n", e.what());
        std::abort();
    }
    return 0;
}

#include "callkit/GStreamerRuntime.h"

#include <gst/gst.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <mutex>

namespace quorix::callkit {

bool GStreamerRuntime::ensure(QString *error)
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
#ifdef __GLIBC__
        // Every call starts a few dozen streaming threads, and glibc gives each new thread an
        // arena of its own (up to eight per core) that keeps the call's freed buffers: the
        // resident memory grew by 4 to 8 MB a call. A few shared arenas keep it flat.
        mallopt(M_ARENA_MAX, 4);
#endif
        GError *gerror = nullptr;
        if (!gst_init_check(nullptr, nullptr, &gerror)) {
            failure = QStringLiteral("GStreamer does not start: ")
                      + (gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("unknown error"));
            g_clear_error(&gerror);
        }
    });
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

} // namespace quorix::callkit

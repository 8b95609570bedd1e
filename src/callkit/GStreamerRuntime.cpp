#include "callkit/GStreamerRuntime.h"

#include <gst/gst.h>

#include <mutex>

namespace quorix::callkit {

bool GStreamerRuntime::ensure(QString *error)
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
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

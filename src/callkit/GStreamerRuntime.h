// GStreamerRuntime: starts GStreamer once per process, from whichever thread asks first.
#pragma once

#include <QString>

namespace quorix::callkit {

class GStreamerRuntime
{
public:
    // True once GStreamer runs; false with the reason (kept for later callers) when it cannot.
    static bool ensure(QString *error);
};

} // namespace quorix::callkit

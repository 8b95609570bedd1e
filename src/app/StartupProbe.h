// StartupProbe: with QUORIX_STARTUP_PROBE set, the program reports on standard output when the
// first frame shows the conversation list (every row the list model holds is in the view) and
// when the rest of the cache has opened after it, each with the process's resident memory, then
// quits. bench_startup runs the program on prepared profiles and reads these lines.
#pragma once

class QQuickWindow;

namespace quorix {

class AppModels;

// Does nothing unless the environment variable QUORIX_STARTUP_PROBE is set.
void installStartupProbe(QQuickWindow *window, AppModels *models);

} // namespace quorix

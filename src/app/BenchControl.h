// BenchControl: with QUORIX_BENCH_CONTROL set, the program takes commands on standard input,
// one a line, and answers each on standard output, so that a benchmark can drive the real
// window the way a user would (open a chat, scroll its history, hide the window to the tray)
// and read the process from outside while it runs. bench_window is its user; the commands and
// answers are listed in BenchControl.cpp.
#pragma once

class QQuickWindow;

namespace quorix {

class AppModels;
class QtWindowHost;

// Does nothing unless the environment variable QUORIX_BENCH_CONTROL is set.
void installBenchControl(QQuickWindow *window, AppModels *models, QtWindowHost *host);

} // namespace quorix

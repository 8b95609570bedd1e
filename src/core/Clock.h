// Clock: the one source of "now" and of delayed calls for the timers of the interface
// (toast suppression and display, the code countdown, delayed navigation). Tests swap in
// a clock they advance by hand, so no test depends on wall-clock timing.
#pragma once

#include <QObject>

#include <functional>

namespace quorix {

class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const;
    // Milliseconds on a clock that never goes back (a changed system time does not move it);
    // for measuring how long something took, never for dates.
    virtual qint64 monotonicMs() const;

    // Runs fn once after ms milliseconds on the interface thread, unless context has been
    // destroyed by then.
    virtual void callAfter(int ms, QObject *context, std::function<void()> fn);

    // The process-wide clock; the system clock unless a test installed another one.
    static Clock *instance();
    // Installs clock (not owned) as the process-wide clock; nullptr restores the system clock.
    static void setInstance(Clock *clock);
};

} // namespace quorix

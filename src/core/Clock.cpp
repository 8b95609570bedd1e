/*
 * Implements the system clock on Qt's timers and keeps the pointer to an installed replacement.
 */
#include "core/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace quorix {

namespace {
Clock *g_installed = nullptr;
}

qint64 Clock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 Clock::monotonicMs() const
{
    // Started by the first call, so results count from that moment and only differences between
    // them mean anything.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void Clock::callAfter(int ms, QObject *context, std::function<void()> fn)
{
    QTimer::singleShot(ms, context, std::move(fn));
}

Clock *Clock::instance()
{
    static Clock systemClock;
    return g_installed ? g_installed : &systemClock;
}

void Clock::setInstance(Clock *clock)
{
    g_installed = clock;
}

} // namespace quorix

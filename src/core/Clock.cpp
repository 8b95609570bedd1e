#include "core/Clock.h"

#include <QDateTime>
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

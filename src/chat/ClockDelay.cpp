#include "chat/ClockDelay.h"

#include "core/Clock.h"

#include <QCoroSignal>

namespace quorix::chat {

QCoro::Task<void> ClockDelay::wait(int ms)
{
    auto *waker = new ClockDelay;
    // Scheduled before the await; the clock only runs calls from the event loop or a test's
    // advance(), both of which happen after this coroutine has suspended.
    Clock::instance()->callAfter(ms, waker, [waker] { emit waker->elapsed(); });
    co_await qCoro(waker, &ClockDelay::elapsed);
    waker->deleteLater();
}

} // namespace quorix::chat

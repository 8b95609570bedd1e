// ManualClock: a clock the test moves forward by hand. advance() runs every delayed call
// that falls due, in time order, including calls scheduled while advancing.
#pragma once

#include "core/Clock.h"

#include <QPointer>

#include <vector>

namespace quorix::test {

class ManualClock : public Clock
{
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000)
        : m_now(startMs)
    {
    }

    qint64 nowMs() const override { return m_now; }
    // Moves with advance(), and with nothing else (setWallClock() leaves it).
    qint64 monotonicMs() const override { return m_now - m_wallOffset; }
    // The system time set to wallMs without time passing, as a user or NTP would.
    void setWallClock(qint64 wallMs)
    {
        m_wallOffset += wallMs - m_now;
        m_now = wallMs;
    }
    void callAfter(int ms, QObject *context, std::function<void()> fn) override
    {
        m_pending.push_back({m_now + ms, m_sequence++, context, context != nullptr, std::move(fn)});
    }

    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->due <= target
                    && (next == m_pending.end() || it->due < next->due
                        || (it->due == next->due && it->sequence < next->sequence)))
                    next = it;
            if (next == m_pending.end())
                break;
            Pending call = std::move(*next);
            m_pending.erase(next);
            m_now = call.due;
            if (!call.hadContext || call.context)
                call.fn();
        }
        m_now = target;
    }

    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending
    {
        qint64 due;
        quint64 sequence;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> fn;
    };
    qint64 m_now;
    qint64 m_wallOffset = 0;
    quint64 m_sequence = 0;
    std::vector<Pending> m_pending;
};

} // namespace quorix::test

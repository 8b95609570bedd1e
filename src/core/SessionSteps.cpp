#include "core/SessionSteps.h"

#include <QPointer>

namespace quorix {

QCoro::Task<void> SessionSteps::run(bool signIn)
{
    // A copy: the list must not change under a step that is suspended.
    const std::vector<Step> steps = m_steps;
    QPointer<SessionSteps> self(this);
    for (const Step &step : steps) {
        QCoro::Task<void> task = step(signIn);
        co_await task;
        // Destroyed meanwhile (the program ends): the next steps' models are gone with it.
        if (!self)
            co_return;
    }
}

} // namespace quorix

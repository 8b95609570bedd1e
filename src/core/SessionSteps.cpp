#include "core/SessionSteps.h"

namespace quorix {

QCoro::Task<void> SessionSteps::run(bool signIn)
{
    // A copy: the list must not change under a step that is suspended.
    const std::vector<Step> steps = m_steps;
    for (const Step &step : steps) {
        QCoro::Task<void> task = step(signIn);
        co_await task;
    }
}

} // namespace quorix

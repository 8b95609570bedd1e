// SessionSteps: the steps that follow once the signed-in user is loaded — at start-up with a
// stored session and after a sign-in. Subsystems that come later (the real-time connection,
// the conversation catch-up, ...) add their step here at start-up, so the account models need
// not know them. Steps run in the order they were added, each awaited.
#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <vector>

namespace quorix {

class SessionSteps : public QObject
{
    Q_OBJECT

public:
    // signIn is true after a sign-in (which awaits the catch-up) and false at start-up
    // (which starts it without waiting).
    using Step = std::function<QCoro::Task<void>(bool signIn)>;

    explicit SessionSteps(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    void add(Step step) { m_steps.push_back(std::move(step)); }
    QCoro::Task<void> run(bool signIn);

private:
    std::vector<Step> m_steps;
};

} // namespace quorix

// ClockDelay: an awaitable pause on quorix::Clock, so the pauses between sends run on the
// clock that tests advance by hand.
#pragma once

#include <QCoroTask>
#include <QObject>

namespace quorix::chat {

class ClockDelay : public QObject
{
    Q_OBJECT

public:
    // Resumes after ms milliseconds of the process clock.
    static QCoro::Task<void> wait(int ms);

signals:
    void elapsed();
};

} // namespace quorix::chat

#pragma once
// A door a test opens by hand: a coroutine waits at it until open() lets it through on the next
// pass of the event loop, as an answer that takes its time does. (A QTimer's timeout cannot be
// awaited for this: it is a private signal, and QCoro binds its tag argument to a null pointer.)

#include <QObject>
#include <QTimer>

namespace quorix::test {

class Gate : public QObject
{
    Q_OBJECT
public:
    void open()
    {
        QTimer::singleShot(0, this, [this] { emit opened(); });
    }

signals:
    void opened();
};

} // namespace quorix::test

#pragma once
// The image dialog as the tests drive it: it answers the choice the test set (nullopt: the user
// cancelled) and counts how often it was opened. With `hold` set it stays open until release(),
// as a real dialog does while the user looks.

#include "net/ImagePicker.h"

#include <QCoroSignal>
#include <QTimer>

namespace quorix::test {

class ScriptedPicker : public ImagePicker
{
public:
    std::optional<QStringList> choice;
    int asked = 0;
    bool lastAllowMultiple = false;
    bool hold = false;
    void release() { m_gate.start(0); }

    QCoro::Task<std::optional<QStringList>> pickImages(bool allowMultiple) override
    {
        ++asked;
        lastAllowMultiple = allowMultiple;
        if (hold) {
            m_gate.setSingleShot(true);
            co_await qCoro(&m_gate, &QTimer::timeout);
        }
        std::optional<QStringList> copy = choice; // returned by value: QCoro moves what it is given
        co_return copy;
    }

private:
    QTimer m_gate;
};

} // namespace quorix::test

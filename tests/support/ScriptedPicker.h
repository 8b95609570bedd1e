#pragma once
// The image dialog as the tests drive it: it answers the choice the test set (nullopt: the user
// cancelled) and counts how often it was opened.

#include "net/ImagePicker.h"

namespace quorix::test {

class ScriptedPicker : public ImagePicker
{
public:
    std::optional<QStringList> choice;
    int asked = 0;
    bool lastAllowMultiple = false;
    QCoro::Task<std::optional<QStringList>> pickImages(bool allowMultiple) override
    {
        ++asked;
        lastAllowMultiple = allowMultiple;
        std::optional<QStringList> copy = choice; // returned by value: QCoro moves what it is given
        co_return copy;
    }
};

} // namespace quorix::test

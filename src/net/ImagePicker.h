// ImagePicker: the system's image file-open dialog as the upload helper needs it.
// The application implements it with the desktop file dialog; tests script the choice.
#pragma once

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace quorix {

class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // The chosen local paths, or nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<QStringList>> pickImages(bool allowMultiple) = 0;
};

} // namespace quorix

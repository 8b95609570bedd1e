// WidgetImagePicker: the desktop's image file-open dialog, opened without blocking and
// awaited.
#pragma once

#include "net/ImagePicker.h"

namespace quorix {

class WidgetImagePicker : public ImagePicker
{
public:
    QCoro::Task<std::optional<QStringList>> pickImages(bool allowMultiple) override;
};

} // namespace quorix

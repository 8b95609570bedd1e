/*
 * Lets the user choose image files in a dialog that the coroutine frame owns, so the selection can
 * still be read after the dialog has finished.
 */
#include "platform/WidgetImagePicker.h"

#include <QCoroSignal>
#include <QFileDialog>

#include <memory>

namespace quorix {

QCoro::Task<std::optional<QStringList>> WidgetImagePicker::pickImages(bool allowMultiple)
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    // Cancelling gives nullopt, which callers can tell apart from a list of paths.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selectedFiles();
}

} // namespace quorix

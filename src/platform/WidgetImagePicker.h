// WidgetImagePicker: the image file-open dialog, opened without blocking and awaited. When the
// session bus has the desktop portal (org.freedesktop.portal.Desktop), the desktop's own file
// chooser is asked through its FileChooser interface; otherwise, or when the portal fails,
// Qt's dialog opens, titled in Chinese (Qt's own texts come from installQtTranslations). Both
// start in the user's Pictures folder (XDG_PICTURES_DIR; the home folder when it is missing).
#pragma once

#include "net/ImagePicker.h"

#include <QDBusConnection>
#include <QString>

namespace quorix {

class WidgetImagePicker : public ImagePicker
{
public:
    // bus: where to look for the portal (the session bus in the program).
    explicit WidgetImagePicker(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<std::optional<QStringList>> pickImages(bool allowMultiple) override;

    // The folder the dialog starts in.
    static QString startFolder();
    static constexpr const char *PortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char *PortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *FileChooserInterface = "org.freedesktop.portal.FileChooser";

private:
    // nullopt: cancelled; an error (no portal, a failed call or answer) throws, and Qt's
    // dialog is used instead.
    QCoro::Task<std::optional<QStringList>> pickWithPortal(bool allowMultiple);
    QCoro::Task<std::optional<QStringList>> pickWithQtDialog(bool allowMultiple);

    QDBusConnection m_bus;
};

// Loads Qt's own translations for the program's language (Chinese), so Qt's standard dialogs
// and the context menus of text fields speak it too. False (and a log line) when the files
// are not installed (Debian: qt6-translations-l10n).
bool installQtTranslations();

} // namespace quorix

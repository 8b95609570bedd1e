// TrayIcon: the system tray icon with its menu "显示窗口" / "退出程序". A left press shows and
// focuses the window and pops the menu up; "exit" ends the program.
#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace quorix {

class QtWindowHost;

class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // iconPath: the tray icon file next to the executable (or a resource path).
    TrayIcon(QtWindowHost *window, const QString &iconPath, QObject *parent = nullptr);
    ~TrayIcon() override;

    // False when the desktop offers no tray; the caller then keeps close from hiding.
    static bool isAvailable();

    // The icon itself, for the balloon messages of desktops without a notification service.
    QSystemTrayIcon *systemTrayIcon() const { return m_tray; }

signals:
    void exitRequested();

private:
    QSystemTrayIcon *m_tray;
    QMenu *m_menu;
};

} // namespace quorix

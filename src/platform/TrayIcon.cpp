/*
 * Puts an icon with a two-entry menu into the system tray and routes its clicks to the window
 * host. Showing the window is done directly, while the exit entry only emits exitRequested and
 * leaves ending the program to whoever is connected. The window pointer is kept in the click
 * handler, so the window host must outlive this object.
 */
#include "platform/TrayIcon.h"

#include "core/Log.h"
#include "platform/QtWindowHost.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quorix {

TrayIcon::TrayIcon(QtWindowHost *window, const QString &iconPath, QObject *parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(QIcon(iconPath), this))
    , m_menu(new QMenu)
{
    QAction *show = m_menu->addAction(QStringLiteral("显示窗口"));
    show->setObjectName(QStringLiteral("show"));
    QAction *exit = m_menu->addAction(QStringLiteral("退出程序"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(show, &QAction::triggered, window, &QtWindowHost::showAndFocus);
    connect(exit, &QAction::triggered, this, &TrayIcon::exitRequested);
    m_tray->setContextMenu(m_menu);
    m_tray->setToolTip(QStringLiteral("Quorix"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this, window](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click. Other reasons are left alone, as Qt itself opens the context
        // menu for a context request.
        if (reason != QSystemTrayIcon::Trigger)
            return;
        qCInfo(lcPlatform).noquote() << "✅ 托盘图标点击";
        window->showAndFocus();
        m_menu->popup(QCursor::pos());
    });
    m_tray->show();
    qCInfo(lcPlatform).noquote() << "✅ 托盘菜单设置完成";
}

TrayIcon::~TrayIcon()
{
    // A QMenu can only have a widget as parent, so this QObject cannot own it through the parent
    // chain and deletes it here.
    delete m_menu;
}

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace quorix

// QtWindowHost: the window commands over the real QQuickWindow (resize, minimise, maximise,
// system move for dragging) and the close policy: close hides to the tray when the desktop
// has one, otherwise it minimises, so the user can never lose the window. The window always
// stays wholly on the available area of its screen: a resize keeps the window's centre where
// it was (a window not placed yet is centred) and moves it back onto the screen, and a size
// larger than the screen shrinks to fit.
#pragma once

#include "core/WindowHost.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace quorix {

class QtWindowHost : public QObject, public WindowHost
{
    Q_OBJECT

public:
    explicit QtWindowHost(QWindow *window, QObject *parent = nullptr);

    void setHideToTray(bool hideToTray) { m_hideToTray = hideToTray; }

    void resize(int width, int height) override;
    void minimize() override;
    void maximize() override;
    void startDrag() override;
    void startResize(Qt::Edges edges) override;
    void requestClose() override;

    void showAndFocus() override;
    // Places the window at a geometry it had before (a saved one) on the screen that holds
    // most of it (or the primary screen), moved wholly onto it. A size the screen cannot hold
    // (saved on a larger screen) is not restored: false, and nothing changes.
    bool place(const QRect &geometry);
    // geometry fitted onto area: no larger than area, and wholly inside it.
    static QRect fitted(QRect geometry, const QRect &area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    bool m_hideToTray = false;
    bool m_placed = false;
};

} // namespace quorix

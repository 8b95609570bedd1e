// WindowHost: what the program needs of its one frameless main window. It stands in for
// the host window's command channels ("window_control" resize/minimize/maximize and
// "drag_window"). The application implements it over QWindow; tests record the calls.
#pragma once

#include <QString>
#include <qnamespace.h>

namespace quorix {

class WindowHost
{
public:
    virtual ~WindowHost() = default;
    // Throws std::runtime_error when the window cannot take the size.
    virtual void resize(int width, int height) = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    // Starts moving the window with the pointer (the window has no system title bar).
    virtual void startDrag() = 0;
    // Starts resizing the window with the pointer from the given edges (one, or two for a
    // corner): the frameless window has no borders of the window manager's to grab.
    virtual void startResize(Qt::Edges edges) = 0;
    // A close request from our own close button: the shell decides (hide to tray).
    virtual void requestClose() = 0;
    // Shows the window (also hidden to the tray or minimised), raises it and gives it the focus.
    virtual void showAndFocus() = 0;
};

} // namespace quorix

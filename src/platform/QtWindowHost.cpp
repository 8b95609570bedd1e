/*
 * Carries out the window commands on a QWindow and turns close requests into hiding or minimising.
 * Geometry changes run through fitted(), which keeps the rectangle on a screen's available area.
 * Both resize() and place() set m_placed, and that flag decides whether a later resize() keeps the
 * window's centre or centres it on the screen. Commands check m_window first, because the QPointer
 * becomes null once the window is destroyed.
 */
#include "platform/QtWindowHost.h"

#include "core/Log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace quorix {

QtWindowHost::QtWindowHost(QWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    // Close requests (Alt+F4, the window manager) come to us instead of closing the window.
    window->installEventFilter(this);
}

void QtWindowHost::resize(int width, int height)
{
    // Only resize() reports a vanished window by throwing; the other commands do nothing, and
    // place() returns false.
    if (!m_window)
        throw std::runtime_error("the window is gone");
    // Left first, so that the size asked for applies to a normal window and not to a maximised or
    // full-screen one.
    if (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        m_window->showNormal();
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    QRect target(QPoint(0, 0), QSize(width, height));
    // A window that was never placed has no meaningful position yet: it opens centred.
    target.moveCenter(m_placed ? m_window->geometry().center() : area.center());
    m_placed = true;
    m_window->setGeometry(fitted(target, area));
}

bool QtWindowHost::place(const QRect &geometry)
{
    if (!m_window)
        return false;
    QScreen *best = QGuiApplication::primaryScreen();
    // Starting below zero lets the first listed screen win even when no screen overlaps the
    // geometry. The strict comparison below keeps the earlier screen on a tie.
    int bestArea = -1;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(geometry);
        const int area = common.isValid() ? common.width() * common.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best)
        return false;
    const QRect area = best->availableGeometry();
    // Checked before anything is changed, so a refused geometry leaves m_placed and the window as
    // they were.
    if (geometry.width() > area.width() || geometry.height() > area.height())
        return false;
    m_placed = true;
    m_window->setScreen(best);
    m_window->setGeometry(fitted(geometry, area));
    return true;
}

// The size is cut down first, so the moves that follow cannot push the opposite edge out. With an
// area 1920 wide starting at 0, right() is 1919; a window 800 wide at x 1500 ends at 2299, so it
// moves to x 1120. An empty area gives nothing to fit to and returns the geometry unchanged.
QRect QtWindowHost::fitted(QRect geometry, const QRect &area)
{
    if (area.isEmpty())
        return geometry;
    geometry.setSize(geometry.size().boundedTo(area.size()));
    if (geometry.right() > area.right())
        geometry.moveRight(area.right());
    if (geometry.bottom() > area.bottom())
        geometry.moveBottom(area.bottom());
    if (geometry.left() < area.left())
        geometry.moveLeft(area.left());
    if (geometry.top() < area.top())
        geometry.moveTop(area.top());
    return geometry;
}

void QtWindowHost::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void QtWindowHost::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void QtWindowHost::startDrag()
{
    if (m_window && !m_window->startSystemMove())
        qCDebug(lcPlatform) << "the window system does not move windows for us";
}

void QtWindowHost::startResize(Qt::Edges edges)
{
    if (m_window && !m_window->startSystemResize(edges))
        qCDebug(lcPlatform) << "the window system does not resize windows for us";
}

void QtWindowHost::requestClose()
{
    if (!m_window)
        return;
    if (m_hideToTray) {
        m_window->hide();
    } else {
        // Without a tray a hidden window could not be brought back.
        m_window->showMinimized();
    }
}

void QtWindowHost::showAndFocus()
{
    if (!m_window)
        return;
    // Restoring only a minimised window lets one that is merely maximised keep its state.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool QtWindowHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Ignoring the event marks the close as refused, and returning true keeps it from reaching
        // the window's own handling.
        event->ignore();
        requestClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorix

#include "platform/QtWindowHost.h"

#include "core/Log.h"

#include <QEvent>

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
    if (!m_window)
        throw std::runtime_error("the window is gone");
    if (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        m_window->showNormal();
    m_window->resize(width, height);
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
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool QtWindowHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        event->ignore();
        requestClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorix

#include "platform/WindowRest.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStyleHints>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorix {

namespace {
// After hiding, long enough for the scene graph to have let its resources go.
constexpr int ReleaseDelayMs = 1000;
} // namespace

WindowRest::WindowRest(QQuickWindow *window, QQmlEngine *engine, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_engine(engine)
    , m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    // Hidden, the window lets its scene graph go instead of keeping it for a quick return.
    window->setPersistentSceneGraph(false);
    window->setPersistentGraphics(false);
    m_release.setSingleShot(true);
    m_release.setInterval(ReleaseDelayMs);
    connect(&m_release, &QTimer::timeout, this, [this] {
        if (m_engine)
            m_engine->collectGarbage();
        trimHeap();
    });
    connect(window, &QWindow::activeChanged, this, &WindowRest::activeChanged);
    connect(window, &QWindow::visibleChanged, this, &WindowRest::shownChanged);
    connect(window, &QWindow::windowStateChanged, this, &WindowRest::shownChanged);
    activeChanged();
}

void WindowRest::trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void WindowRest::activeChanged()
{
    // A flash time of 0 draws the cursor steadily, and text fields stop their blink timers.
    const bool active = m_window && m_window->isActive();
    QGuiApplication::styleHints()->setCursorFlashTime(active ? m_flashTime : 0);
}

void WindowRest::shownChanged()
{
    if (!m_window)
        return;
    const bool away = !m_window->isVisible() || (m_window->windowStates() & Qt::WindowMinimized);
    if (!away) {
        m_release.stop();
        return;
    }
    if (m_release.isActive())
        return;
    m_window->releaseResources();
    m_release.start();
}

} // namespace quorix

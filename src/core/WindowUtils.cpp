/*
 * Forwards window requests to the host given to setHost(); while there is none they do nothing,
 * except resize(), which logs a warning.
 */
#include "core/WindowUtils.h"

#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/WindowHost.h"

#include <stdexcept>

namespace quorix {

WindowUtils::WindowUtils(QObject *parent)
    : QObject(parent)
{
}

void WindowUtils::setHost(WindowHost *host)
{
    m_host = host;
}

void WindowUtils::resize(int width, int height)
{
    // A missing host is thrown as well, so it ends in the same warning as a size the host refuses,
    // and the caller sees neither.
    try {
        if (!m_host)
            throw std::runtime_error("no window");
        m_host->resize(width, height);
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ 窗口缩放失败: " + QString::fromUtf8(e.what());
    }
}

void WindowUtils::minimize()
{
    if (m_host)
        m_host->minimize();
}

void WindowUtils::maximize()
{
    if (m_host)
        m_host->maximize();
}

void WindowUtils::close()
{
    if (m_host)
        m_host->requestClose();
}

void WindowUtils::dragWindow()
{
    if (m_host)
        m_host->startDrag();
}

void WindowUtils::resizeWindow(int edges)
{
    // Zero names no edge, so nothing starts; 3 is Qt::TopEdge (1) with Qt::LeftEdge (2), the top
    // left corner.
    if (m_host && edges != 0)
        m_host->startResize(Qt::Edges(edges));
}

void WindowUtils::showAndFocus()
{
    if (m_host)
        m_host->showAndFocus();
}

WindowUtils *WindowUtils::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<WindowUtils>();
}

} // namespace quorix

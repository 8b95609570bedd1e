#include "mainwindow/HomePageModel.h"

#include "core/ModelRegistry.h"
#include "core/WindowUtils.h"

namespace quorix {

HomePageModel::HomePageModel(WindowUtils *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

HomePageModel *HomePageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<HomePageModel>();
}

void HomePageModel::fetchBadgeCounts()
{
    emit badgeCountsRequested();
}

void HomePageModel::updateContactsBadge(int count)
{
    // Observers are told every time, also when the count is the same: the friend-request
    // check sets 0 first and then the real count.
    m_contactsBadge = count;
    emit contactsBadgeChanged();
}

void HomePageModel::updateMessageBadge(int count)
{
    if (m_messageBadge == count)
        return;
    m_messageBadge = count;
    emit messageBadgeChanged();
}

void HomePageModel::updateIsWindowMaximized(bool maximized)
{
    if (m_isWindowMaximized == maximized)
        return;
    m_isWindowMaximized = maximized;
    emit isWindowMaximizedChanged();
}

void HomePageModel::maximize()
{
    // The flag follows the request, not its outcome: the window call does not report one.
    if (m_window)
        m_window->maximize();
    updateIsWindowMaximized(true);
}

void HomePageModel::restore()
{
    if (m_window)
        m_window->resize(NormalWidth, NormalHeight);
    updateIsWindowMaximized(false);
}

} // namespace quorix

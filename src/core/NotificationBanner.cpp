/*
 * Holds one notification at a time, with a non-empty payload as the mark that it is showing:
 * show() with an empty payload leaves isVisible() false.
 */
#include "core/NotificationBanner.h"

#include "core/ModelRegistry.h"

namespace quorix {

NotificationBanner::NotificationBanner(QObject *parent)
    : QObject(parent)
{
}

void NotificationBanner::show(const QString &title, const QString &body, const QString &payload)
{
    m_title = title;
    m_body = body;
    m_payload = payload;
    emit changed();
}

void NotificationBanner::clear()
{
    if (m_payload.isEmpty())
        return;
    m_title.clear();
    m_body.clear();
    m_payload.clear();
    emit changed();
}

void NotificationBanner::open()
{
    // Copied first because clear() empties m_payload; listeners of opened() then find the banner
    // already hidden.
    const QString payload = m_payload;
    clear();
    if (!payload.isEmpty())
        emit opened(payload);
}

void NotificationBanner::dismiss()
{
    clear();
}

NotificationBanner *NotificationBanner::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<NotificationBanner>();
}

} // namespace quorix

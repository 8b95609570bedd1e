// DesktopNotifier: what the push handling needs of desktop notifications — show one whose
// click opens the conversation named in payload. The platform's notification service
// implements it; tests record the calls.
#pragma once

#include <QString>
#include <QVariantMap>

namespace quorix {

class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void showNotification(const QString &body, const QVariantMap &payload, const QString &title) = 0;
};

} // namespace quorix

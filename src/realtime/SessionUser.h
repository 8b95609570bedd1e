// SessionUser: the signed-in user as the real-time channel and the chat need it. Until the
// current-user model exists in this library set, callers hand in a function yielding it
// (nullopt while no user record is loaded), so nothing here reaches for a global.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quorix {

struct SessionUser
{
    qint64 id = 0;
    QString userName;
    QString realName;
    QString avatar;
    QString mobile;
};

using SessionUserSource = std::function<std::optional<SessionUser>()>;

} // namespace quorix

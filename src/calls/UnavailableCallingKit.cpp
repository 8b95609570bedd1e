/*
 * Both operations fail through their task with the same text.
 */
#include "calls/UnavailableCallingKit.h"

#include <stdexcept>

namespace quorix {

namespace {
constexpr char NotInstalled[] = "没有安装通话组件 (no calling kit is installed)";
}

// The unreachable co_return makes this a coroutine, so the exception surfaces at the caller's
// co_await.
QCoro::Task<CallingKitResult> UnavailableCallingKit::login(qint64, QString, QString)
{
    throw std::runtime_error(NotInstalled);
    co_return {};
}

QCoro::Task<CallingKitResult> UnavailableCallingKit::setSelfInfo(QString, QString)
{
    throw std::runtime_error(NotInstalled);
    co_return {};
}

} // namespace quorix

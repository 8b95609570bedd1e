/*
 * Supplies fixed words for the call enums and the refusal that a receive-only kit gives when asked
 * to place a call.
 */
#include "calls/CallingKit.h"

namespace quorix {

QString CallingKit::mediaTypeText(MediaType type)
{
    switch (type) {
    case MediaType::Audio: return QStringLiteral("audio");
    case MediaType::Video: return QStringLiteral("video");
    case MediaType::Unknown: break;
    }
    return QStringLiteral("unknown");
}

QString CallingKit::roleText(Role role)
{
    switch (role) {
    case Role::Caller: return QStringLiteral("caller");
    case Role::Called: return QStringLiteral("called");
    case Role::None: break;
    }
    return QStringLiteral("none");
}

QCoro::Task<PlacedCall> CallingKit::placeCall(QString, MediaType, QString)
{
    // The non-empty code makes succeeded() false, so CallingModel::placeCall returns before it
    // records a message id or sends the chat message.
    co_return PlacedCall{{QStringLiteral("unsupported"), QStringLiteral("this calling kit places no calls")}, {}};
}

} // namespace quorix

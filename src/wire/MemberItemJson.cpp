/*
 * Reads one group member. Names and avatar fall back to empty text, while a failed required id
 * ends the read before a record is returned.
 */
#include "wire/MemberItemJson.h"

#include "wire/WireReader.h"

namespace quorix::wire {

MemberItemJson MemberItemJson::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "MemberItemJson");
    MemberItemJson m;
    m.userName = r.string("userName", QString());
    m.userId = r.integer("userId");
    m.friendName = r.string("friendName", QString());
    m.userAvatar = r.string("userAvatar", QString());
    r.integer("createUser");
    return m;
}

} // namespace quorix::wire

/*
 * Reads one history message, leaving its body as raw JSON because its type may vary.
 */
#include "wire/HistoryMessageJson.h"

#include "wire/WireReader.h"

namespace quorix::wire {

HistoryMessageJson HistoryMessageJson::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "HistoryMessageJson");
    HistoryMessageJson m;
    m.id = r.string("id");
    m.userId = r.integer("userId");
    m.userName = r.string("userName", QString());
    m.userAvatar = r.string("userAvatar", QString());
    m.mobile = r.string("mobile", QString());
    m.messageType = r.integer("messageType");
    m.contentType = r.integer("contentType");
    m.content = json.value(QLatin1String("content"));
    // value() returns Undefined for a missing key. Storing Null makes a missing body and an
    // explicit null look alike to cachedMessage().
    if (m.content.isUndefined())
        m.content = QJsonValue::Null;
    m.platFrom = r.integer("platFrom");
    m.createTime = r.string("createTime");
    return m;
}

} // namespace quorix::wire

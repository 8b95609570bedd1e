/*
 * Turns the "data" of three REST replies into small records, each read through a WireReader that
 * names the record and member in the WireError it throws.
 */
#include "wire/ReplyRecords.h"

#include "wire/WireReader.h"

#include <QVariant>

namespace quorix::wire {

NoticeDetailsJson NoticeDetailsJson::fromJson(const QJsonValue &data)
{
    // The reader keeps a reference, so the object must be a local that outlives it. Data that is
    // no object becomes {} and fails at its first required member.
    const QJsonObject o = data.toObject();
    const WireReader r(o, "NoticeDetailsJson");
    return NoticeDetailsJson{r.string("noticeTitle"), r.string("noticeContent"), r.string("createTime")};
}

SingleChatJson SingleChatJson::fromJson(const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    const WireReader r(o, "SingleChatJson");
    // Going through QVariant accepts both 42 and "42" as "42"; null, an object or no member at all
    // gives an empty text, refused below.
    SingleChatJson chat{o.value(QLatin1String("groupId")).toVariant().toString()};
    if (chat.groupId.isEmpty())
        r.fail("groupId", "missing");
    return chat;
}

LaunchedGroupJson LaunchedGroupJson::fromJson(const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    const WireReader r(o, "LaunchedGroupJson");
    return LaunchedGroupJson{r.string("groupId")};
}

} // namespace quorix::wire

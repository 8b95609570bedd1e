/*
 * Converts a chat message between its JSON form and the record the client works with. Reading goes
 * through WireReader, where a required member throws and an optional one takes its default, while
 * the body is kept as it came. Writing puts out each member, so an optional text that was absent
 * on reading goes out as an empty text.
 */
#include "wire/SendMsgParam.h"

#include "wire/WireReader.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChatWire, "quorix.chat.wire")

namespace quorix::wire {

namespace {

// A null counts as missing here, because has() treats both alike.
void noteMissing(const WireReader &r, const char *name)
{
    if (!r.has(name))
        qCDebug(lcChatWire).noquote() << QStringLiteral("%1 为null").arg(QLatin1String(name));
}

} // namespace

SendMsgParam SendMsgParam::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "SendMsgParam");
    // This runs before the reading, so a record without its required "id" leaves a log line before
    // string() throws.
    for (const char *name : {"id", "chatGroupId", "userName", "userAvatar", "groupName", "groupAvatar", "mobile"})
        noteMissing(r, name);

    SendMsgParam p;
    p.id = r.string("id");
    p.chatGroupId = r.string("chatGroupId", QString());
    p.userId = r.integer("userId");
    p.meFlag = r.boolean("meFlag");
    p.userName = r.string("userName", QString());
    p.userAvatar = r.string("userAvatar", QString());
    p.messageType = r.integer("messageType");
    p.contentType = r.integer("contentType");
    p.content = json.value(QLatin1String("content"));
    // Inserting an undefined value into a QJsonObject removes the key, so null is kept instead and
    // toJson() still writes "content".
    if (p.content.isUndefined())
        p.content = QJsonValue::Null;
    p.timestamp = r.integer("timestamp");
    p.platFrom = r.integer("platFrom");
    p.showTimeFlag = r.boolean("showTimeFlag");
    p.groupName = r.string("groupName", QString());
    p.groupType = r.integer("groupType", 1);
    p.memberCounts = r.integer("memberCounts", 0);
    p.groupAvatar = r.string("groupAvatar", QString());
    const QJsonValue mobile = json.value(QLatin1String("mobile"));
    // The number may arrive as a JSON number or as text: 13800000009 and "13800000009" give the
    // same text. That value exceeds 32 bits, hence toInteger(). Another kind, such as a bool,
    // throws in string().
    if (mobile.isDouble())
        p.mobile = QString::number(mobile.toInteger());
    else
        p.mobile = r.string("mobile", QString());
    return p;
}

QJsonObject SendMsgParam::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("chatGroupId"), chatGroupId);
    o.insert(QLatin1String("userId"), userId);
    o.insert(QLatin1String("meFlag"), meFlag);
    o.insert(QLatin1String("userName"), userName);
    o.insert(QLatin1String("userAvatar"), userAvatar);
    o.insert(QLatin1String("messageType"), messageType);
    o.insert(QLatin1String("contentType"), contentType);
    o.insert(QLatin1String("content"), content);
    o.insert(QLatin1String("timestamp"), timestamp);
    o.insert(QLatin1String("platFrom"), platFrom);
    o.insert(QLatin1String("showTimeFlag"), showTimeFlag);
    o.insert(QLatin1String("groupName"), groupName);
    o.insert(QLatin1String("groupType"), groupType);
    o.insert(QLatin1String("memberCounts"), memberCounts);
    o.insert(QLatin1String("groupAvatar"), groupAvatar);
    o.insert(QLatin1String("mobile"), mobile);
    return o;
}

} // namespace quorix::wire

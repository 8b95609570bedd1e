/*
 * Reads the contents of pushed frames into plain records, with a different strictness for each.
 * Chat body facts are optional and fall back to defaults, while moments and notices throw when a
 * checked member is wrong. MomentPushJson first decides between a comment and likes, then fills
 * only that side.
 */
#include "wire/PushRecords.h"

#include "wire/WireError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorix::wire {

namespace {

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The number 42 becomes "42"; toString() alone would give an empty text for it.
QString textOf(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

// Ids and kinds of notices arrive as numbers or as decimal text.
qint64 integerOf(const QJsonValue &value, const char *name)
{
    if (value.isDouble())
        return value.toInteger();
    // Text is trimmed first, so " 17 " reads as 17. A missing or null value becomes an empty text,
    // which does not parse and throws below.
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    if (!value.isString() || !ok)
        throw WireError(QStringLiteral("SystemNotice: %1 is not an integer").arg(QLatin1String(name)));
    return n;
}

} // namespace

ChatBodyFacts ChatBodyFacts::fromJson(const QJsonObject &content)
{
    ChatBodyFacts facts;
    const QJsonValue status = content.value(QLatin1String("chatGroupStatus"));
    // Left unset when missing or null, so the caller can tell "not said" from an explicit false.
    if (!absent(status))
        facts.groupStatus = status.toBool();
    facts.fromUserId = content.value(QLatin1String("fromUserId")).toInteger();
    // Needs no check on the way: a missing tradeRecord becomes an empty object and its tradeCode
    // an empty text.
    facts.tradeCode =
        content.value(QLatin1String("tradeRecord")).toObject().value(QLatin1String("tradeCode")).toString();
    facts.receiveTime = content.value(QLatin1String("receiveTime"));
    facts.sysMsgType = content.value(QLatin1String("sysMsgType")).toString();
    facts.memberId = content.value(QLatin1String("memberId")).toInteger();
    return facts;
}

MomentPushJson MomentPushJson::fromJson(const QJsonObject &message)
{
    const QJsonObject c = message.value(QLatin1String("content")).toObject();
    const QJsonValue praise = c.value(QLatin1String("praise"));
    const QJsonValue isPraise = c.value(QLatin1String("isPraise"));
    MomentPushJson push;
    // Null counts as missing here, so a frame with only one of the two members is read as a
    // comment.
    if (absent(praise) || absent(isPraise)) {
        QJsonObject fields = c;
        // The defaults go into a copy before CommentJsonModel reads it; null is replaced as well
        // as a missing member.
        if (absent(fields.value(QLatin1String("replyUserId"))))
            fields.insert(QLatin1String("replyUserId"), 0);
        if (absent(fields.value(QLatin1String("replyUserName"))))
            fields.insert(QLatin1String("replyUserName"), QString());
        push.comment = store::CommentJsonModel::fromJson(fields);
        push.circleId = textOf(c.value(QLatin1String("friendCircleId")));
        return push;
    }
    if (!praise.isString())
        throw WireError(QStringLiteral("FriendCircle: praise is not a text"));
    QJsonParseError error{};
    const QJsonDocument list = QJsonDocument::fromJson(praise.toString().toUtf8(), &error);
    // A text that fails to parse gives a null document, which is no array, so this one test covers
    // both cases. "[]" passes and gives no likes.
    if (!list.isArray())
        throw WireError(QStringLiteral("FriendCircle: praise is not a JSON array"));
    const QJsonArray items = list.array();
    for (const QJsonValue &item : items)
        push.likes.append(store::PraiseJsonModel::fromJson(item.toObject()));
    push.isPraise = isPraise.toBool();
    push.circleId = textOf(c.value(QLatin1String("circleId")));
    return push;
}

NoticePushJson NoticePushJson::fromJson(const QJsonObject &message)
{
    const QJsonObject c = message.value(QLatin1String("content")).toObject();
    NoticePushJson n;
    n.noticeId = integerOf(c.value(QLatin1String("noticeId")), "noticeId");
    n.noticeType = integerOf(c.value(QLatin1String("noticeType")), "noticeType");
    const QJsonValue title = c.value(QLatin1String("noticeTitle"));
    if (!title.isString())
        throw WireError(QStringLiteral("SystemNotice: noticeTitle is missing"));
    n.noticeTitle = title.toString();
    n.noticeContent = c.value(QLatin1String("noticeContent")).toString();
    n.createTime = integerOf(c.value(QLatin1String("createTime")), "createTime");
    const QJsonValue updated = c.value(QLatin1String("updateTime"));
    // Relies on createTime having been read above. A time that is present but unreadable still
    // throws instead of falling back.
    n.updateTime = absent(updated) ? n.createTime : integerOf(updated, "updateTime");
    return n;
}

} // namespace quorix::wire

// The JSON forms of the records that have one.

#include "ChatMsgModel.h"
#include "CommentJsonModel.h"
#include "JsonValues.h"
#include "MomentModel.h"
#include "PraiseJsonModel.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorix::store {

// Writes all members under their own names, including the spelling platFrom, which readers of this
// JSON depend on. content is the one member that is a box value rather than a plain type, so it is
// converted first.
QJsonObject ChatMsgModel::toJson() const {
    QJsonObject o;
    o.insert(QLatin1String("msgId"), msgId);
    o.insert(QLatin1String("groupId"), groupId);
    o.insert(QLatin1String("userId"), userId);
    o.insert(QLatin1String("userName"), userName);
    o.insert(QLatin1String("userAvatar"), userAvatar);
    o.insert(QLatin1String("messageType"), messageType);
    o.insert(QLatin1String("contentType"), contentType);
    o.insert(QLatin1String("content"), boxValueToJson(content));
    o.insert(QLatin1String("timestamp"), timestamp);
    o.insert(QLatin1String("platFrom"), platFrom);
    o.insert(QLatin1String("groupType"), groupType);
    o.insert(QLatin1String("memberCounts"), memberCounts);
    o.insert(QLatin1String("groupName"), groupName);
    o.insert(QLatin1String("groupAvatar"), groupAvatar);
    o.insert(QLatin1String("sendMsgUserId"), sendMsgUserId);
    o.insert(QLatin1String("mobile"), mobile);
    o.insert(QLatin1String("showTimeFlag"), showTimeFlag);
    o.insert(QLatin1String("msgKey"), msgKey);
    return o;
}

// Neither member is given a default, unlike the reply members of a comment below.
std::shared_ptr<PraiseJsonModel> PraiseJsonModel::fromJson(const QJsonObject &json) {
    const JsonReader r{json, "PraiseJsonModel"};
    auto m = std::make_shared<PraiseJsonModel>();
    m->userId = r.integer("userId");
    m->userName = r.string("userName");
    return m;
}

QJsonObject PraiseJsonModel::toJson() const {
    return {{QLatin1String("userId"), userId}, {QLatin1String("userName"), userName}};
}

// Only the two reply members have defaults, 0 and the empty string, so a comment that answers
// nobody may leave them out.
std::shared_ptr<CommentJsonModel> CommentJsonModel::fromJson(const QJsonObject &json) {
    const JsonReader r{json, "CommentJsonModel"};
    auto m = std::make_shared<CommentJsonModel>();
    m->commentId = r.integer("commentId");
    m->friendCircleId = r.integer("friendCircleId");
    m->content = r.string("content");
    m->commentUserId = r.integer("commentUserId");
    m->commentUserName = r.string("commentUserName");
    m->replyUserId = r.integer("replyUserId", 0);
    m->replyUserName = r.string("replyUserName", QString());
    m->createTime = r.integer("createTime");
    m->delFlag = r.integer("delFlag");
    return m;
}

// The reply members are written even when they hold 0 and an empty string, so this output has more
// members than fromJson needs.
QJsonObject CommentJsonModel::toJson() const {
    return {{QLatin1String("commentId"), commentId},
            {QLatin1String("friendCircleId"), friendCircleId},
            {QLatin1String("content"), content},
            {QLatin1String("commentUserId"), commentUserId},
            {QLatin1String("commentUserName"), commentUserName},
            {QLatin1String("replyUserId"), replyUserId},
            {QLatin1String("replyUserName"), replyUserName},
            {QLatin1String("createTime"), createTime},
            {QLatin1String("delFlag"), delFlag}};
}

namespace {

// A member that holds a JSON array as text ("[]" when absent).
QJsonArray arrayText(const JsonReader &r, const char *name) {
    // The default covers an absent member only. A member that is present but empty is not valid
    // JSON, so it ends in the failure below and not in an empty list.
    const QString text = r.string(name, QStringLiteral("[]"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Both tests are needed: text such as {"a":1} parses without error but is an object, and
    // array() would quietly give an empty list for it.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        r.fail(name, "is not a JSON array");
    return doc.array();
}

} // namespace

std::shared_ptr<MomentModel> MomentModel::fromJson(const QJsonObject &json) {
    const JsonReader r{json, "MomentModel"};
    auto m = std::make_shared<MomentModel>();
    m->circleId = r.integer("circleId");
    m->userId = r.integer("userId");
    m->content = r.string("content", QString());
    const QJsonArray files = arrayText(r, "fileList");
    for (const QJsonValue &v : files) {
        if (!v.isString())
            r.fail("fileList", "holds an entry that is not a string");
        m->fileList.append(v.toString());
    }
    m->releaseType = r.integer("releaseType");
    const QJsonArray likes = arrayText(r, "praise");
    for (const QJsonValue &v : likes) {
        if (!v.isObject())
            r.fail("praise", "holds an entry that is not an object");
        m->praise.append(PraiseJsonModel::fromJson(v.toObject()));
    }
    const QJsonArray comments = arrayText(r, "comment");
    for (const QJsonValue &v : comments) {
        if (!v.isObject())
            r.fail("comment", "holds an entry that is not an object");
        m->comment.append(CommentJsonModel::fromJson(v.toObject()));
    }
    m->createTime = r.string("createTime");
    m->updateTime = r.string("updateTime", QString());
    m->publicStatus = r.integer("publicStatus");
    m->delFlag = r.integer("delFlag");
    m->userName = r.string("userName");
    m->createTimeStr = r.string("createTimeStr");
    m->userHeadImg = r.string("userHeadImg", QString());
    m->isPraise = r.boolean("isPraise");
    m->circleKey = r.string("circleKey");
    m->belongId = r.integer("belongId");
    return m;
}

} // namespace quorix::store

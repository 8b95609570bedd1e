#include "Admin.h"

#include "Accounts.h"
#include "ApiError.h"
#include "ChatRelay.h"
#include "Moments.h"
#include "Notices.h"
#include "Users.h"

#include <QJsonArray>

Admin::Admin(Accounts &accounts, Users &users, ChatRelay &relay, Moments &moments, Notices &notices)
    : m_accounts(accounts), m_users(users), m_relay(relay), m_moments(moments), m_notices(notices) {}

void Admin::registerRoutes(Router &router) {
    using A = Router::Access;
    router.post(
        QStringLiteral("/corvale/admin/notice"), [this](ApiRequest &r) { return notice(r); },
        A::LoopbackAdmin);
    router.post(
        QStringLiteral("/corvale/admin/moment"), [this](ApiRequest &r) { return moment(r); },
        A::LoopbackAdmin);
    router.post(
        QStringLiteral("/corvale/admin/message"), [this](ApiRequest &r) { return message(r); },
        A::LoopbackAdmin);
    router.get(
        QStringLiteral("/corvale/admin/smsCode"), [this](ApiRequest &r) { return smsCode(r); },
        A::LoopbackAdmin);
    router.post(
        QStringLiteral("/corvale/admin/clock"), [](ApiRequest &r) { return clock(r); }, A::LoopbackAdmin);
}

ApiReply Admin::clock(ApiRequest &r) {
    const qint64 ahead = r.body.integer(QStringLiteral("advanceMs"));
    if (ahead < 0)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: advanceMs")};
    Users::advanceClock(ahead);
    QJsonObject data;
    data.insert(QStringLiteral("nowMs"), Users::nowMs());
    return ApiReply::ok(data);
}

// Without userIds an empty target list is passed on to post.
ApiReply Admin::notice(ApiRequest &r) {
    const qint64 type = r.body.integer(QStringLiteral("noticeType"), 1);
    const QString title = r.body.string(QStringLiteral("noticeTitle"));
    const QString content = r.body.string(QStringLiteral("noticeContent"), QString());
    const QList<qint64> targets = r.body.has(QStringLiteral("userIds"))
                                      ? r.body.integerList(QStringLiteral("userIds"))
                                      : QList<qint64>();
    if (title.trimmed().isEmpty())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: noticeTitle")};
    // Compared at full width before the cast to int below; 4294967297 would otherwise be narrowed
    // to 1 and pass.
    if (type != 1 && type != 2)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: noticeType")};
    QJsonObject data;
    data.insert(QStringLiteral("noticeId"), m_notices.post(static_cast<int>(type), title, content, targets));
    return ApiReply::ok(data);
}

ApiReply Admin::moment(ApiRequest &r) {
    const qint64 userId = r.body.integer(QStringLiteral("userId"));
    const QString content = r.body.string(QStringLiteral("content"), QString());
    QStringList pictures;
    if (r.body.has(QStringLiteral("fileList"))) {
        // All entries are checked before anything is published, so one that is not a string
        // rejects the whole request.
        for (const QJsonValue &v : r.body.array(QStringLiteral("fileList"))) {
            if (!v.isString())
                throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: fileList")};
            pictures.append(v.toString());
        }
    }
    // Called for its check alone, as the returned user is not used. It comes before publish, so
    // that a refusal leaves no moment behind.
    m_users.require(userId);
    QJsonObject data;
    data.insert(QStringLiteral("circleId"), m_moments.publish(userId, content, pictures));
    return ApiReply::ok(data);
}

ApiReply Admin::message(ApiRequest &r) {
    const qint64 userId = r.body.integer(QStringLiteral("userId"));
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    const qint64 now = Users::nowMs();
    QJsonObject msg;
    const QString id = r.body.has(QStringLiteral("id")) ? r.body.string(QStringLiteral("id"))
                                                        : m_relay.freshMessageId(userId);
    msg.insert(QStringLiteral("id"), id);
    msg.insert(QStringLiteral("chatGroupId"), groupId);
    msg.insert(QStringLiteral("userId"), userId);
    msg.insert(QStringLiteral("meFlag"), true);
    msg.insert(QStringLiteral("messageType"), r.body.integer(QStringLiteral("messageType"), 1));
    msg.insert(QStringLiteral("contentType"), r.body.integer(QStringLiteral("contentType"), 1));
    msg.insert(QStringLiteral("content"), r.body.object().value(QStringLiteral("content")));
    msg.insert(QStringLiteral("timestamp"), now);
    msg.insert(QStringLiteral("platFrom"), 1);
    msg.insert(QStringLiteral("showTimeFlag"), false);
    msg.insert(QStringLiteral("groupName"), r.body.string(QStringLiteral("groupName"), QString()));
    const QString code = r.body.string(QStringLiteral("code"), QStringLiteral("Chatting"));
    if (code != QLatin1String("Chatting") && code != QLatin1String("LaunchGroup"))
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: code")};
    switch (m_relay.deliver(userId, msg, code)) {
    case ChatRelay::Outcome::Delivered:
    case ChatRelay::Outcome::Duplicate:
        break;
    case ChatRelay::Outcome::NotFriend:
        throw ApiError{ApiCode::Forbidden, QStringLiteral("对方不是该用户的好友，已推送 440")};
    case ChatRelay::Outcome::Restricted:
        throw ApiError{ApiCode::Forbidden, QStringLiteral("该群仅允许群主发言")};
    case ChatRelay::Outcome::NotMember:
        throw ApiError{ApiCode::Forbidden, QStringLiteral("该用户不是群成员")};
    case ChatRelay::Outcome::NoGroup:
        throw ApiError{ApiCode::NotFound, QStringLiteral("群聊不存在")};
    case ChatRelay::Outcome::Invalid:
        throw ApiError{ApiCode::BadRequest, QStringLiteral("消息格式错误")};
    }
    QJsonObject data;
    data.insert(QStringLiteral("id"), msg.value(QStringLiteral("id")));
    return ApiReply::ok(data);
}

// A GET request, so the mobile comes from the query and not from the body. The code is the newest
// one for that number and may already be used or expired.
ApiReply Admin::smsCode(ApiRequest &r) {
    const QString mobile = r.query.queryItemValue(QStringLiteral("mobile"));
    const QString code = m_accounts.lastSmsCode(mobile);
    if (code.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("没有该号码的验证码")};
    QJsonObject data;
    data.insert(QStringLiteral("mobile"), mobile);
    data.insert(QStringLiteral("code"), code);
    return ApiReply::ok(data);
}

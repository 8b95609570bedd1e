// The records a WebSocket frame carries besides the chat message (SendMsgParam): what a chat
// message's body says about its group and a transfer, a moment's new comment or likes, and a
// system notice. Each is read here once; the push handling works on the fields.
#pragma once

#include "store/records/CommentJsonModel.h"
#include "store/records/PraiseJsonModel.h"
#include "store/records/SystemNoticeModel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quorix::wire {

// What the body of a chat message says beyond the message, for the push handling. Read as the
// body comes: a member that is missing, or of another kind, tells nothing.
struct ChatBodyFacts
{
    // The group's send restriction ("chatGroupStatus"), when the body gives one.
    std::optional<bool> groupStatus;
    // A transfer's payer ("fromUserId") and its trade code ("tradeRecord"."tradeCode"), and when
    // it was received ("receiveTime", as sent).
    qint64 fromUserId = 0;
    QString tradeCode;
    QJsonValue receiveTime;
    // A system line's kind ("sysMsgType": "quitGroup", "deleteMember", "dismissGroup", ...) and
    // the member it is about ("memberId").
    QString sysMsgType;
    qint64 memberId = 0;

    static ChatBodyFacts fromJson(const QJsonObject &content);
};

// A moment's change ("FriendCircle"): a new comment on the moment "friendCircleId", or the new
// likes (a JSON list in a string) of the moment "circleId" with whether the user likes it now. A
// frame without both like members is a comment; a comment that answers nobody comes without the
// reply members. Throws WireError (or the record's BoxError) when a member is not what it must be.
struct MomentPushJson
{
    QString circleId; // as sent: a number reads as its decimal text
    std::shared_ptr<store::CommentJsonModel> comment; // set for a comment
    QList<std::shared_ptr<store::PraiseJsonModel>> likes;
    bool isPraise = false;

    static MomentPushJson fromJson(const QJsonObject &message);
};

// A system notice ("SystemNotice"). Ids, kind and times come as numbers or as decimal text; a
// missing update time is the creation time. Throws WireError for a missing title or an id, kind
// or time that is no integer.
struct NoticePushJson
{
    qint64 noticeId = 0;
    qint64 noticeType = 0;
    QString noticeTitle;
    QString noticeContent;
    qint64 createTime = 0;
    qint64 updateTime = 0;

    static NoticePushJson fromJson(const QJsonObject &message);
};

} // namespace quorix::wire

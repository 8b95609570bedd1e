/*
 * Builds the two request bodies that need more than a plain list of members: the like, whose array
 * is nested as compact JSON text, and the comment, whose reply keys are optional.
 */
#include "moments/MomentParams.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorix::moments {

QJsonObject ClickThumbParamJson::toJson() const
{
    QJsonArray likers;
    for (const PraiseItemJson &item : praise)
        likers.append(item.toJson());
    return {{"circleId", circleId},
            {"isPraise", isPraise},
            {"praise", QString::fromUtf8(QJsonDocument(likers).toJson(QJsonDocument::Compact))}};
}

QJsonObject HandleCommentParamJson::toJson() const
{
    QJsonObject body{{"commentUserId", commentUserId},
                     {"commentUserName", commentUserName},
                     {"content", content},
                     {"friendCircleId", friendCircleId}};
    // Tests whether a value is set, not what it is: an id of 0 would still be sent.
    if (replyUserId)
        body.insert(QStringLiteral("replyUserId"), *replyUserId);
    if (replyUserName)
        body.insert(QStringLiteral("replyUserName"), *replyUserName);
    return body;
}

} // namespace quorix::moments

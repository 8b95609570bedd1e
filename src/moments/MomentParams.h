// The request bodies of the moments endpoints: a page of the feed or of one user's moments,
// a like, a comment or an answer, and a deletion. Each converts to its JSON body with exactly
// its keys.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quorix::moments {

// Moments come ten to a page, from the server and from the cache alike.
inline constexpr int MomentPageSize = 10;

struct CircleDataParamJson
{
    qint64 pageNum = 1; // 1-based
    QJsonObject toJson() const { return {{"moreFlag", false}, {"pageNum", pageNum}, {"pageSize", MomentPageSize}}; }
};

struct CircleDataListParamJson
{
    qint64 pageNum = 1;
    qint64 userId = 0; // whose moments
    QJsonObject toJson() const
    {
        return {{"moreFlag", false}, {"pageNum", pageNum}, {"pageSize", MomentPageSize}, {"userId", userId}};
    }
};

struct PraiseItemJson
{
    qint64 userId = 0;
    QString userName;
    QJsonObject toJson() const { return {{"userId", userId}, {"userName", userName}}; }
};

struct ClickThumbParamJson
{
    qint64 circleId = 0;
    bool isPraise = false; // the new state
    QList<PraiseItemJson> praise; // the complete new list of likers
    // "praise" travels as the JSON text of the array.
    QJsonObject toJson() const;
};

struct HandleCommentParamJson
{
    qint64 commentUserId = 0;
    QString commentUserName;
    QString content;
    qint64 friendCircleId = 0;
    // Only when answering another user's comment.
    std::optional<qint64> replyUserId;
    std::optional<QString> replyUserName;
    QJsonObject toJson() const;
};

struct DeleteCircleParamJson
{
    qint64 circleId = 0;
    QJsonObject toJson() const { return {{"circleId", circleId}}; }
};

} // namespace quorix::moments

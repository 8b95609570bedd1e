// MomentsFixture: the chat fixture's application (AppModels over the loopback test backend, a
// cache in a temporary folder, user 7 "alice" signed in) with the moments models, and helpers
// that build moments as the server sends them and as the cache holds them.
#pragma once

#include "ChatFixture.h"

#include "moments/MomentItemModel.h"
#include "moments/MomentListPageModel.h"
#include "moments/MomentMerge.h"
#include "moments/MomentsPageModel.h"

namespace quorix::test {

inline const QString FeedPath = QStringLiteral("/corvale/imFriendCircle/getCircleDataList");
inline const QString UserFeedPath = QStringLiteral("/corvale/imFriendCircle/getCircleDataList2");
inline const QString LikePath = QStringLiteral("/corvale/imFriendCircle/clickThumb");
inline const QString CommentPath = QStringLiteral("/corvale/imFriendCircleComment/handleComment");
inline const QString DeletePath = QStringLiteral("/corvale/imFriendCircle/deleteCircle");

// "2025-12-06 10:MM:00": a later minute is a newer moment.
inline QString momentTime(int minute)
{
    return QStringLiteral("2025-12-06 10:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
}

inline QString jsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

inline QJsonObject like(qint64 userId, const QString &name)
{
    return {{"userId", userId}, {"userName", name}};
}

inline QJsonObject commentJson(qint64 id, qint64 circleId, qint64 userId, const QString &name, const QString &text,
                               qint64 replyUserId = 0, const QString &replyName = QString())
{
    return {{"commentId", id},
            {"friendCircleId", circleId},
            {"content", text},
            {"commentUserId", userId},
            {"commentUserName", name},
            {"replyUserId", replyUserId},
            {"replyUserName", replyName},
            {"createTime", qint64(1'765'000'000'000) + id},
            {"delFlag", 0}};
}

// A moment as an element of "listImFriendCircle".
inline QJsonObject momentJson(qint64 id, qint64 author, int minute, const QJsonArray &likes = {},
                              const QJsonArray &comments = {}, bool isPraise = false, const QStringList &pictures = {})
{
    return {{"circleId", id},
            {"userId", author},
            {"content", "moment " + QString::number(id)},
            {"fileList", jsonText(QJsonArray::fromStringList(pictures))},
            {"releaseType", 1},
            {"praise", jsonText(likes)},
            {"comment", jsonText(comments)},
            {"createTime", momentTime(minute)},
            {"updateTime", momentTime(minute)},
            {"publicStatus", 0},
            {"delFlag", 0},
            {"userName", "user" + QString::number(author)},
            {"createTimeStr", momentTime(minute)},
            {"userHeadImg", ""},
            {"isPraise", isPraise}};
}

inline QJsonObject pageReply(const QJsonArray &moments)
{
    return ChatFixture::ok(QJsonObject{{"listImFriendCircle", moments}});
}

struct MomentsFixture : ChatFixture
{
    moments::MomentsPageModel &feed = *app->moments();
    moments::MomentListPageModel &userMoments = *app->userMoments();
    moments::MomentItemModel &actions = *app->momentActions();

    // The moment as the cache holds it for owner.
    static store::Shared<store::MomentModel> cached(const QJsonObject &json, qint64 owner = Me)
    {
        return moments::parseServerPage(QJsonArray{json}, owner).first();
    }
    void cache(const QJsonObject &json, qint64 owner = Me) { store.saveNewMoment(*cached(json, owner)); }

    // The feed's keys, in order.
    QStringList feedKeys() const
    {
        QStringList keys;
        for (const auto &m : feed.moments()->moments())
            keys.append(m->circleKey);
        return keys;
    }
    // The signed-in user's cached keys, newest key first.
    QStringList cachedKeys()
    {
        QStringList keys;
        for (int page = 0;; ++page) {
            const auto list = store.getMomentList(page);
            if (list.isEmpty())
                return keys;
            for (const auto &m : list)
                keys.append(m->circleKey);
        }
    }
    // A server page of moments id … id+count-1, the first one newest.
    static QJsonArray serverPage(qint64 firstId, int count, int newestMinute, qint64 author = 9)
    {
        QJsonArray page;
        for (int i = 0; i < count; ++i)
            page.append(momentJson(firstId + i, author, newestMinute - i));
        return page;
    }
    // The feed shown from the cache and its first server page merged.
    void openFeed()
    {
        feed.initMomentList();
        QTRY_VERIFY(!feed.loading());
    }
    QString key(qint64 id) const { return moments::circleKeyOf(id, Me); }
    // The signed-in user's cached copy of moment id; null when the cache has none.
    store::Shared<store::MomentModel> cachedMoment(qint64 id) const
    {
        return std::dynamic_pointer_cast<const store::MomentModel>(store.boxes().moment->get(key(id)).toRecord());
    }
};

} // namespace quorix::test

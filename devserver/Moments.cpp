/*
 * Serves the feed of moments with their likes and comments, and pushes new likes and comments to
 * the users concerned. Likes are a JSON array kept as text in the praise column, rewritten by
 * setLike() and parsed by likedBy() and participants(); comments are rows of their own. The like
 * and comment handlers call visibleMoment() before they write, because setLike() and addComment()
 * check no permission themselves. Deletion only sets del_flag, so the feed and comment queries
 * filter on it.
 */
#include "Moments.h"

#include "ApiError.h"
#include "Database.h"
#include "PushHub.h"
#include "Users.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {
constexpr int kMaxCommentLength = 500;

QString compact(const QJsonArray &a) {
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}
} // namespace

Moments::Moments(Database &db, Users &users, PushHub &hub) : m_db(db), m_users(users), m_hub(hub) {}

void Moments::registerRoutes(Router &router) {
    router.post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList"),
                [this](ApiRequest &r) { return feed(r); });
    router.post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList2"),
                [this](ApiRequest &r) { return userFeed(r); });
    router.post(QStringLiteral("/corvale/imFriendCircle/clickThumb"),
                [this](ApiRequest &r) { return clickThumb(r); });
    router.post(QStringLiteral("/corvale/imFriendCircleComment/handleComment"),
                [this](ApiRequest &r) { return comment(r); });
    router.post(QStringLiteral("/corvale/imFriendCircle/deleteCircle"),
                [this](ApiRequest &r) { return deleteCircle(r); });
}

// The pictures are stored as JSON array text, "[]" when there are none, and momentJson() hands
// that text on unparsed. Both timestamps take the same reading of the clock, so a new moment has
// equal created and updated times.
qint64 Moments::publish(qint64 userId, const QString &content, const QStringList &pictures) {
    const qint64 now = Users::nowMs();
    return m_db.insert(
        QStringLiteral("INSERT INTO moments (user_id, content, file_list, created_ms, updated_ms) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {userId, content, compact(QJsonArray::fromStringList(pictures)), now, now});
}

// Text that is empty or does not parse gives an empty array, so a moment nobody has liked yet
// answers false without a special case.
bool Moments::likedBy(const QString &praiseText, qint64 userId) {
    for (const QJsonValue &v : QJsonDocument::fromJson(praiseText.toUtf8()).array()) {
        if (v.toObject().value(QStringLiteral("userId")).toInteger() == userId)
            return true;
    }
    return false;
}

// Permission check and row fetch in one. A moment that is missing or deleted, or whose author is
// deleted, gives NotFound; one that exists but belongs to a non-friend gives Forbidden. Callers go
// on to use user_id and praise from the returned row.
QVariantMap Moments::visibleMoment(qint64 circleId, qint64 viewer) const {
    const QVariantMap row = m_db.row(
        QStringLiteral("SELECT m.*, u.user_name, u.avatar FROM moments m JOIN users u ON u.id = m.user_id "
                       "WHERE m.id = ? AND m.del_flag = 0 AND u.deleted = 0"),
        {circleId});
    if (row.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("动态不存在")};
    const qint64 author = row.value(QStringLiteral("user_id")).toLongLong();
    if (author != viewer && !m_users.areFriends(viewer, author))
        throw ApiError{ApiCode::Forbidden, QStringLiteral("无权查看该动态")};
    return row;
}

// The row must come from a query that joins users, since user_name and avatar are read from it.
// The comments are fetched here, one query per moment, so a page of 10 moments costs 10 queries on
// top of its own.
QJsonObject Moments::momentJson(const QVariantMap &row, qint64 viewer) const {
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    QJsonArray comments;
    for (const QVariantMap &c :
         m_db.rows(QStringLiteral("SELECT * FROM comments WHERE circle_id = ? AND del_flag = 0 "
                                  "ORDER BY id"),
                   {id})) {
        QJsonObject o;
        o.insert(QStringLiteral("commentId"), c.value(QStringLiteral("id")).toLongLong());
        o.insert(QStringLiteral("friendCircleId"), id);
        o.insert(QStringLiteral("content"), c.value(QStringLiteral("content")).toString());
        o.insert(QStringLiteral("commentUserId"), c.value(QStringLiteral("user_id")).toLongLong());
        o.insert(QStringLiteral("commentUserName"), c.value(QStringLiteral("user_name")).toString());
        o.insert(QStringLiteral("replyUserId"), c.value(QStringLiteral("reply_user_id")).toLongLong());
        o.insert(QStringLiteral("replyUserName"), c.value(QStringLiteral("reply_user_name")).toString());
        // Comments carry their time as raw milliseconds, while the moment itself sends text made
        // by Users::timeText().
        o.insert(QStringLiteral("createTime"), c.value(QStringLiteral("created_ms")).toLongLong());
        o.insert(QStringLiteral("delFlag"), 0);
        comments.append(o);
    }
    const QString praise = row.value(QStringLiteral("praise")).toString();
    const qint64 created = row.value(QStringLiteral("created_ms")).toLongLong();
    QJsonObject o;
    o.insert(QStringLiteral("circleId"), id);
    o.insert(QStringLiteral("userId"), row.value(QStringLiteral("user_id")).toLongLong());
    o.insert(QStringLiteral("content"), row.value(QStringLiteral("content")).toString());
    o.insert(QStringLiteral("fileList"), row.value(QStringLiteral("file_list")).toString());
    o.insert(QStringLiteral("releaseType"), row.value(QStringLiteral("release_type")).toInt());
    o.insert(QStringLiteral("praise"), praise);
    // Goes out as a string holding JSON, like fileList and praise, not as a nested array.
    o.insert(QStringLiteral("comment"), compact(comments));
    o.insert(QStringLiteral("createTime"), Users::timeText(created));
    o.insert(QStringLiteral("updateTime"),
             Users::timeText(row.value(QStringLiteral("updated_ms")).toLongLong()));
    o.insert(QStringLiteral("publicStatus"), row.value(QStringLiteral("public_status")).toInt());
    o.insert(QStringLiteral("delFlag"), row.value(QStringLiteral("del_flag")).toInt());
    o.insert(QStringLiteral("userName"), row.value(QStringLiteral("user_name")).toString());
    o.insert(QStringLiteral("createTimeStr"), Users::timeText(created));
    o.insert(QStringLiteral("userHeadImg"), row.value(QStringLiteral("avatar")).toString());
    // The one field that depends on the viewer: the same row gives true for a user in the like
    // list and false for another.
    o.insert(QStringLiteral("isPraise"), likedBy(praise, viewer));
    return o;
}

// Runs one page of a feed. The placeholders in whereSql must match binds in number and order; they
// stand before LIMIT and OFFSET in the statement, so the paging values are appended after them.
// The id in the sort order settles moments created in the same millisecond, which could otherwise
// swap places between two pages.
QJsonArray Moments::page(const QString &whereSql, const QVariantList &binds, const JsonBody &body,
                         qint64 viewer) {
    // Out-of-range paging values are clamped rather than refused: page 0 becomes 1 and a size of
    // 500 becomes 100. JsonBody limits pageNum to 2^53, so the offset product, at most about 9 *
    // 10^17, still fits in 64 bits.
    const qint64 pageNum = qMax<qint64>(1, body.integer(QStringLiteral("pageNum"), 1));
    const qint64 pageSize = std::clamp<qint64>(body.integer(QStringLiteral("pageSize"), 10), 1, 100);
    QVariantList all = binds;
    // LIMIT first, then OFFSET: page 3 with size 10 binds 10 and 20, which skips the first two
    // pages.
    all << pageSize << (pageNum - 1) * pageSize;
    QJsonArray out;
    // whereSql is one of two fixed texts of this file, never request data.
    for (const QVariantMap &row :
         m_db.rows(QStringLiteral(
                       "SELECT m.*, u.user_name, u.avatar FROM moments m JOIN users u ON u.id = m.user_id "
                       "WHERE m.del_flag = 0 AND u.deleted = 0 AND ") +
                       whereSql + QStringLiteral(" ORDER BY m.created_ms DESC, m.id DESC LIMIT ? OFFSET ?"),
                   all))
        out.append(momentJson(row, viewer));
    return out;
}

// The caller's id is bound twice, once for own moments and once for the friend lookup. Friends are
// resolved inside the query, so a changed friendship shows on the next request.
ApiReply Moments::feed(ApiRequest &r) {
    QJsonObject data;
    data.insert(QStringLiteral("listImFriendCircle"),
                page(QStringLiteral(
                         "(m.user_id = ? OR m.user_id IN (SELECT friend_id FROM friends WHERE user_id = ?))"),
                     {r.userId, r.userId}, r.body, r.userId));
    return ApiReply::ok(data);
}

ApiReply Moments::userFeed(ApiRequest &r) {
    const qint64 subject = r.body.integer(QStringLiteral("userId"));
    // One check covers the whole page, because every row it can return has this same author. Users
    // may read their own moments without being listed as their own friend.
    if (subject != r.userId && !m_users.areFriends(r.userId, subject))
        throw ApiError{ApiCode::Forbidden, QStringLiteral("无权查看该用户的动态")};
    QJsonObject data;
    data.insert(QStringLiteral("listImFriendCircle"),
                page(QStringLiteral("m.user_id = ?"), {subject}, r.body, r.userId));
    return ApiReply::ok(data);
}

// Drops every entry of this user from the stored list and then appends one if liked, so repeating
// a call never leaves two entries and removing an absent like does no harm. With likes from users
// 1 and 2, another like by 1 gives the order 2, 1. The update time moves even when the list stays
// the same.
QString Moments::setLike(qint64 circleId, qint64 userId, bool liked) {
    const QString before =
        m_db.scalar(QStringLiteral("SELECT praise FROM moments WHERE id = ?"), {circleId}).toString();
    QJsonArray list;
    for (const QJsonValue &v : QJsonDocument::fromJson(before.toUtf8()).array()) {
        if (v.toObject().value(QStringLiteral("userId")).toInteger() != userId)
            list.append(v);
    }
    if (liked) {
        QJsonObject me;
        me.insert(QStringLiteral("userId"), userId);
        me.insert(QStringLiteral("userName"),
                  m_users.find(userId).value(QStringLiteral("user_name")).toString());
        list.append(me);
    }
    const QString text = compact(list);
    m_db.run(QStringLiteral("UPDATE moments SET praise = ?, updated_ms = ? WHERE id = ?"),
             {text, Users::nowMs(), circleId});
    return text;
}

ApiReply Moments::clickThumb(ApiRequest &r) {
    const qint64 circleId = r.body.integer(QStringLiteral("circleId"));
    const bool liked = r.body.boolean(QStringLiteral("isPraise"));
    // The client also sends its idea of the whole list; only the caller's own
    // entry is taken from it (through isPraise), so nobody can add or remove
    // somebody else's like or lose a like that arrived meanwhile.
    r.body.string(QStringLiteral("praise"), QString());
    // Has to come before setLike(): it refuses callers who may not see the moment, and its row
    // still holds the like list as it was before the change.
    const QVariantMap moment = visibleMoment(circleId, r.userId);
    const QString before = moment.value(QStringLiteral("praise")).toString();
    const QString praise = setLike(circleId, r.userId, liked);

    QJsonObject data;
    data.insert(QStringLiteral("circleId"), circleId);
    data.insert(QStringLiteral("praise"), praise);
    data.insert(QStringLiteral("isPraise"), liked);

    // Everyone taking part in the moment sees the new likes at once: the author, who liked
    // it (before or now) and who commented or was answered. Each push carries whether its
    // receiver likes the moment.
    const qint64 author = moment.value(QStringLiteral("user_id")).toLongLong();
    for (const qint64 receiver : participants(circleId, author, {before, praise})) {
        if (receiver == r.userId)
            continue;
        // Works on a copy, because data is also the reply and must keep the caller's own isPraise.
        QJsonObject content = data;
        content.insert(QStringLiteral("isPraise"), likedBy(praise, receiver));
        QJsonObject msg;
        msg.insert(QStringLiteral("content"), content);
        m_hub.push(receiver, QStringLiteral("FriendCircle"), msg);
    }
    return ApiReply::ok(data);
}

// Gathers candidates with repeats and then filters them, keeping the first occurrence, so the
// author comes first. Non-friends of the author are dropped, the same rule visibleMoment()
// applies, so a former friend who once commented gets no push. With author 5, a like by 7, and
// comments by 8 to nobody and by 7 to 8, the candidates 5, 7, 8, 0, 7, 8 become 5, 7, 8 if both
// are friends of 5.
QList<qint64> Moments::participants(qint64 circleId, qint64 author, const QStringList &praiseTexts) const {
    QList<qint64> people{author};
    for (const QString &text : praiseTexts)
        for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
            people.append(v.toObject().value(QStringLiteral("userId")).toInteger());
    for (const QVariantMap &c :
         m_db.rows(QStringLiteral("SELECT DISTINCT user_id, reply_user_id FROM comments WHERE "
                                  "circle_id = ? AND del_flag = 0"),
                   {circleId})) {
        people.append(c.value(QStringLiteral("user_id")).toLongLong());
        people.append(c.value(QStringLiteral("reply_user_id")).toLongLong());
    }
    QList<qint64> out;
    for (const qint64 id : people)
        if (id != 0 && !out.contains(id) && (id == author || m_users.areFriends(id, author)))
            out.append(id);
    return out;
}

// Both names are copied into the row, so a comment keeps showing the names from the time it was
// written. A replyUserId of 0 means no addressee and stores an empty name. The returned object has
// the same keys as a comment in momentJson(); keep the two in step.
QJsonObject Moments::addComment(qint64 circleId, qint64 userId, const QString &content, qint64 replyUserId) {
    const QString userName = m_users.find(userId).value(QStringLiteral("user_name")).toString();
    const QString replyName =
        replyUserId ? m_users.find(replyUserId).value(QStringLiteral("user_name")).toString() : QString();
    const qint64 now = Users::nowMs();
    const qint64 id = m_db.insert(
        QStringLiteral("INSERT INTO comments (circle_id, content, user_id, user_name, "
                       "reply_user_id, reply_user_name, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {circleId, content, userId, userName, replyUserId, replyName, now});
    QJsonObject o;
    o.insert(QStringLiteral("commentId"), id);
    o.insert(QStringLiteral("friendCircleId"), circleId);
    o.insert(QStringLiteral("content"), content);
    o.insert(QStringLiteral("commentUserId"), userId);
    o.insert(QStringLiteral("commentUserName"), userName);
    o.insert(QStringLiteral("replyUserId"), replyUserId);
    o.insert(QStringLiteral("replyUserName"), replyName);
    o.insert(QStringLiteral("createTime"), now);
    o.insert(QStringLiteral("delFlag"), 0);
    return o;
}

ApiReply Moments::comment(ApiRequest &r) {
    const qint64 circleId = r.body.integer(QStringLiteral("friendCircleId"));
    const QString text = r.body.string(QStringLiteral("content"));
    // The field is optional, but if sent it must name the caller. The row is written with r.userId
    // in either case.
    if (r.body.has(QStringLiteral("commentUserId")) &&
        r.body.integer(QStringLiteral("commentUserId")) != r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("参数错误: commentUserId")};
    const qint64 replyTo = r.body.integer(QStringLiteral("replyUserId"), 0);
    // The blank test trims, but the limit counts the text as sent, in UTF-16 units and with outer
    // spaces included; exactly 500 passes. The text is stored untrimmed.
    if (text.trimmed().isEmpty() || text.size() > kMaxCommentLength)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("评论内容不能为空")};
    const QVariantMap moment = visibleMoment(circleId, r.userId);
    if (replyTo != 0 && m_users.find(replyTo).isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("用户不存在")};

    const QJsonObject stored = addComment(circleId, r.userId, text, replyTo);
    // Repeats are fine in this list, since pushAll() sends once per id. Unlike in clickThumb(),
    // the caller is included, so the comment also reaches the caller's own open connections.
    QList<qint64> audience{moment.value(QStringLiteral("user_id")).toLongLong(), r.userId};
    if (replyTo)
        audience.append(replyTo);
    for (const QVariantMap &c :
         m_db.rows(QStringLiteral("SELECT DISTINCT user_id, reply_user_id FROM comments WHERE "
                                  "circle_id = ? AND del_flag = 0"),
                   {circleId})) {
        audience.append(c.value(QStringLiteral("user_id")).toLongLong());
        if (const qint64 answered = c.value(QStringLiteral("reply_user_id")).toLongLong())
            audience.append(answered);
    }
    QJsonObject msg;
    msg.insert(QStringLiteral("content"), stored);
    m_hub.pushAll(audience, QStringLiteral("FriendCircle"), msg);
    return ApiReply::ok(stored, QStringLiteral("评论成功"));
}

ApiReply Moments::deleteCircle(ApiRequest &r) {
    const qint64 circleId = r.body.integer(QStringLiteral("circleId"));
    // Ownership and the not-yet-deleted test sit in the WHERE clause, so check and change are one
    // statement. A moment that is missing, already deleted or somebody else's changes no row, and
    // all three get the same Forbidden reply. The comment rows stay, but are no longer reached
    // through the feed.
    const int changed =
        m_db.run(QStringLiteral("UPDATE moments SET del_flag = 1 WHERE id = ? AND user_id = ? AND "
                                "del_flag = 0"),
                 {circleId, r.userId})
            .numRowsAffected();
    if (changed == 0)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("只能删除自己的动态")};
    return ApiReply::ok(QJsonValue(), QStringLiteral("删除成功"));
}

/*
 * Computes the order and contents of the feed and the bodies of likes and comments, without
 * keeping state or touching the network. Server pages are parsed into records and merged with the
 * feed, and cached pages are put in the same order, since both paths sort with showsBefore. The
 * check for vanished moments relies on that order too.
 */
#include "moments/MomentMerge.h"

#include "store/records/RecordKeys.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace quorix::moments {

QString circleKeyOf(qint64 circleId, qint64 owner)
{
    return store::RecordKeys::moment(circleId, owner);
}

MomentList parseServerPage(const QJsonArray &page, qint64 owner)
{
    MomentList out;
    out.reserve(page.size());
    for (const QJsonValue &element : page) {
        if (!element.isObject())
            throw std::runtime_error("listImFriendCircle holds an element that is not an object");
        QJsonObject json = element.toObject();
        // The key needs the id; a missing or mistyped id fails in fromJson below.
        const QJsonValue id = json.value(QLatin1String("circleId"));
        if (id.isDouble())
            json.insert(QStringLiteral("circleKey"), circleKeyOf(id.toInteger(), owner));
        // Key and owner belong to this client's cache, so they are written into the copied JSON
        // before fromJson reads it, replacing members of the same name.
        json.insert(QStringLiteral("belongId"), owner);
        out.append(store::MomentModel::fromJson(json));
    }
    return out;
}

MomentList mergeServerPage(const MomentList &page, const MomentList &feed)
{
    MomentList out;
    out.reserve(page.size() + feed.size());
    QSet<QString> seen;
    seen.reserve(page.size() + feed.size());
    // The page is walked first, so the first copy seen of a key is the server's. A page of 5 and 4
    // merged with a feed of 5 and 3 gives the page's 5, then 4 and 3.
    for (const MomentList *part : {&page, &feed})
        for (const auto &moment : *part)
            if (!seen.contains(moment->circleKey)) {
                seen.insert(moment->circleKey);
                out.append(moment);
            }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return showsBefore(*a, *b); });
    return out;
}

bool showsBefore(const store::MomentModel &a, const store::MomentModel &b)
{
    // Both comparisons are strict, so a moment never shows before itself, as the sorts need. At
    // equal times, id 12 comes before id 11.
    if (a.createTime != b.createTime)
        return a.createTime > b.createTime;
    return a.circleId > b.circleId;
}

// Does not look for the moment in the page: on the last page it answers true for any moment, so it
// is to be asked only about moments the page lacks.
bool isGoneFromServer(const store::MomentModel &cached, const MomentList &page, bool lastPage)
{
    if (lastPage)
        return true;
    // An empty page that is not the last proves nothing, and the search below needs at least one
    // element to dereference.
    if (page.isEmpty())
        return false;
    // The swapped arguments make the minimum the moment that shows last, whatever order the page
    // came in. At equal times, a page of 9, 8 and 6 marks a cached 7 as gone, but not a cached 5.
    const auto last =
        std::min_element(page.begin(), page.end(), [](const auto &a, const auto &b) { return showsBefore(*b, *a); });
    return showsBefore(cached, **last);
}

MomentList cachedFeedPage(const std::function<MomentList(int)> &readPage, int page)
{
    MomentList all;
    for (int p = 0;; ++p) {
        const MomentList part = readPage(p);
        if (part.isEmpty())
            break;
        all.append(part);
    }
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return showsBefore(*a, *b); });
    // With 23 moments, page 2 starts at 20 and yields three, while page 3 starts at 30 and is
    // empty. Widening before the multiplication keeps large page numbers from overflowing int.
    const qsizetype from = qsizetype(page) * MomentPageSize;
    if (page < 0 || from >= all.size())
        return {};
    return all.mid(from, MomentPageSize);
}

QList<PraiseItemJson> likersAfterClick(const store::MomentModel &moment, qint64 me, const QString &myName)
{
    QList<PraiseItemJson> likers;
    // For a liked moment with likers 3 and 7, a click by user 7 leaves only 3; the other likers
    // keep their order.
    for (const auto &like : moment.praise)
        if (!moment.isPraise || like->userId != me)
            likers.append(PraiseItemJson{like->userId, like->userName});
    if (!moment.isPraise)
        likers.append(PraiseItemJson{me, myName});
    return likers;
}

HandleCommentParamJson commentRequest(const store::MomentModel &moment, qint64 me, const QString &myName,
                                      const QString &text, const store::CommentJsonModel *answered)
{
    HandleCommentParamJson param;
    param.commentUserId = me;
    param.commentUserName = myName;
    param.content = text;
    param.friendCircleId = moment.circleId;
    if (answered && answered->commentUserId != me) {
        param.replyUserId = answered->commentUserId;
        param.replyUserName = answered->commentUserName;
    }
    return param;
}

bool isSendableComment(const QString &text)
{
    return !text.trimmed().isEmpty();
}

} // namespace quorix::moments

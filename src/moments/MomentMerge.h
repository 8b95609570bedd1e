// The rules of the moments feed and actions as plain functions: reading a server page,
// merging it into the feed, which cached moments a server page shows to be gone, the likers
// after a click on the heart and the body of a comment. The models apply them; the tests
// check them with tables.
#pragma once

#include "moments/MomentParams.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonArray>
#include <QSet>

#include <functional>

namespace quorix::moments {

using MomentList = QList<store::Shared<store::MomentModel>>;

// A moment's key in the cache and in every list: the server's id, "_" and the owner's id.
QString circleKeyOf(qint64 circleId, qint64 owner);

// One page of the server's "listImFriendCircle", as records owned by owner (key and
// "belongId" set). Throws when an element is not an object or a required member is missing
// or of another type: one bad element fails the whole page.
MomentList parseServerPage(const QJsonArray &page, qint64 owner);

// The feed's order, the server's: newest "createTime" first (the times compared as text), and
// of equal times the greater id first (the server's times are whole seconds, so many moments
// may share one).
bool showsBefore(const store::MomentModel &a, const store::MomentModel &b);

// The server page followed by the feed, one entry per key, in the feed's order. A moment in
// both keeps the server's copy, which carries the likes and comments made while this client was
// not listening.
MomentList mergeServerPage(const MomentList &page, const MomentList &feed);

// A cached moment that a server page does not hold is certainly gone from the server when the
// page covers its place: the page was the last one (fewer than a full page), or the moment
// shows before the page's last. One after it may simply be on the next page.
bool isGoneFromServer(const store::MomentModel &cached, const MomentList &page, bool lastPage);

// Page `page` (0-based, MomentPageSize each) of the cached moments in the feed's order. The
// cache keeps moments in key order, which is not the feed's, so its pages are read to the end
// (readPage yields an empty page there) and sorted first.
MomentList cachedFeedPage(const std::function<MomentList(int)> &readPage, int page);

// The complete list of likers to send when the heart is clicked: the user taken out of a
// moment the user likes, or appended to one the user does not.
QList<PraiseItemJson> likersAfterClick(const store::MomentModel &moment, qint64 me, const QString &myName);

// A comment on moment, or the answer to `answered` when that is another user's comment (an
// own comment clicked gives a plain comment). The text goes as typed.
HandleCommentParamJson commentRequest(const store::MomentModel &moment, qint64 me, const QString &myName,
                                      const QString &text, const store::CommentJsonModel *answered);

// A comment of nothing but white space is not sent.
bool isSendableComment(const QString &text);

} // namespace quorix::moments

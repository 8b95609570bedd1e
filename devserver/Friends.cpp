/*
 * Handles friend search, requests and their answers, the friend list, remarks and deletion. A
 * friendship is two rows in friends, one per direction, with the owner's remark in each; a request
 * is a row of its own that goes from pending to accepted or rejected. The handlers act for
 * r.userId, refuse by throwing ApiError, and push a changed request or friendship through
 * notifyBindChange after it is written. Deleting a friend reaches into the chat tables as well,
 * and ChatRelay's membership and friend checks act on the result.
 */
#include "Friends.h"

#include "ApiError.h"
#include "Database.h"
#include "PinyinInitial.h"
#include "PushHub.h"
#include "Users.h"

#include <QJsonArray>
#include <QMap>
#include <QSet>

namespace {
// Values of friend_requests.status. checkApply sends the client a different set of numbers and has
// 0 and 1 written out in its SQL, so a change here has to be made there too.
constexpr int kPending = 0;
constexpr int kAccepted = 1;
constexpr int kRejected = 2;
} // namespace

Friends::Friends(Database &db, Users &users, PushHub &hub) : m_db(db), m_users(users), m_hub(hub) {}

void Friends::registerRoutes(Router &router) {
    router.post(QStringLiteral("/corvale/imUser/searchUser"), [this](ApiRequest &r) { return search(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                [this](ApiRequest &r) { return addFriend(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/checkFriendApply"),
                [this](ApiRequest &r) { return checkApply(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/handleFriendApply"),
                [this](ApiRequest &r) { return handleApply(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/unHandleFriendApply2"),
                [this](ApiRequest &r) { return rejectApply(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"),
                [this](ApiRequest &r) { return friendList(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/updateFriendInfo"),
                [this](ApiRequest &r) { return updateFriendInfo(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/deleteFriend"),
                [this](ApiRequest &r) { return deleteFriend(r); });
}

// The push has the two ids and no kind of change: request, acceptance, rejection and deletion look
// alike, and a client has to fetch its lists to learn more. Both sides get the same object, so the
// one who acted sees their own id in fromUserId.
void Friends::notifyBindChange(qint64 to, qint64 from, bool bothSides) {
    QJsonObject msg;
    msg.insert(QStringLiteral("fromUserId"), from);
    msg.insert(QStringLiteral("toUserId"), to);
    m_hub.push(to, QStringLiteral("FriendBindChange"), msg);
    // The one who acted is told too: their other devices count their requests again.
    if (bothSides && from != to)
        m_hub.push(from, QStringLiteral("FriendBindChange"), msg);
}

// befriend(7, 9, "Bo") writes 7 to 9 with the remark "Bo" and 9 to 7 with none. A row that exists
// keeps its remark and time. Call it inside a transaction, or a failure between the inserts leaves
// a one-sided friendship.
void Friends::befriend(qint64 a, qint64 b, const QString &remarkOfAForB) {
    const qint64 now = Users::nowMs();
    m_db.run(QStringLiteral("INSERT OR IGNORE INTO friends (user_id, friend_id, friend_name, created_ms) "
                            "VALUES (?, ?, ?, ?)"),
             {a, b, remarkOfAForB, now});
    m_db.run(QStringLiteral("INSERT OR IGNORE INTO friends (user_id, friend_id, friend_name, created_ms) "
                            "VALUES (?, ?, '', ?)"),
             {b, a, now});
}

ApiReply Friends::search(ApiRequest &r) {
    const QString keyWord = r.body.string(QStringLiteral("keyWord"), QString()).trimmed();
    qint64 byId = r.body.has(QStringLiteral("userId")) ? r.body.integer(QStringLiteral("userId")) : 0;
    if (keyWord.isEmpty() && byId == 0)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入搜索内容")};
    // "10001" is looked up as a chat number, a mobile and a user id. Text that is no number leaves
    // byId at 0, which no user has, as ids start at 10001.
    if (byId == 0) {
        bool ok = false;
        const qint64 n = keyWord.toLongLong(&ok);
        if (ok)
            byId = n;
    }
    // Exact matches on three unique columns, so at most three users come back. The rows include
    // salt and pw_hash, which is why the reply has to be built field by field.
    const QList<QVariantMap> found = m_db.rows(
        QStringLiteral("SELECT * FROM users WHERE deleted = 0 AND (chat_number = ? OR mobile = ? OR id = ?) "
                       "ORDER BY id LIMIT 20"),
        {keyWord, keyWord, byId});
    if (found.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("用户不存在")};
    QJsonArray out;
    for (const QVariantMap &u : found) {
        const qint64 id = u.value(QStringLiteral("id")).toLongLong();
        QJsonObject o;
        o.insert(QStringLiteral("id"), id);
        o.insert(QStringLiteral("userName"), u.value(QStringLiteral("user_name")).toString());
        o.insert(QStringLiteral("realName"), u.value(QStringLiteral("real_name")).toString());
        o.insert(QStringLiteral("chatNumber"), u.value(QStringLiteral("chat_number")).toString());
        o.insert(QStringLiteral("signature"), u.value(QStringLiteral("signature")).toString());
        o.insert(QStringLiteral("avatar"), u.value(QStringLiteral("avatar")).toString());
        o.insert(QStringLiteral("mobile"), u.value(QStringLiteral("mobile")).toString());
        o.insert(QStringLiteral("isFriend"), m_users.areFriends(r.userId, id));
        o.insert(QStringLiteral("remark"), m_users.remarkFor(r.userId, id));
        out.append(o);
    }
    return ApiReply::ok(out);
}

ApiReply Friends::addFriend(ApiRequest &r) {
    const qint64 target = r.body.integer(QStringLiteral("friendId"));
    const QString tag = r.body.string(QStringLiteral("friendTag"), QString()).left(64);
    const QString description = r.body.string(QStringLiteral("description"), QString()).left(200);
    if (target == r.userId)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("不能添加自己为好友")};
    m_users.require(target);
    if (m_users.areFriends(r.userId, target))
        throw ApiError{ApiCode::Conflict, QStringLiteral("对方已经是你的好友")};
    const qint64 now = Users::nowMs();
    // A direction has one pending request at a time: asking again renews its text and time, which
    // moves it up in checkApply. After a rejection nothing is pending, so a new row is added
    // beside the old one.
    const QVariant existing = m_db.scalar(
        QStringLiteral("SELECT id FROM friend_requests WHERE from_id = ? AND to_id = ? AND status = ?"),
        {r.userId, target, kPending});
    if (existing.isValid()) {
        m_db.run(
            QStringLiteral(
                "UPDATE friend_requests SET description = ?, friend_tag = ?, created_ms = ? WHERE id = ?"),
            {description, tag, now, existing});
    } else {
        m_db.run(
            QStringLiteral("INSERT INTO friend_requests (from_id, to_id, description, friend_tag, status, "
                           "created_ms) VALUES (?, ?, ?, ?, ?, ?)"),
            {r.userId, target, description, tag, kPending, now});
    }
    notifyBindChange(target, r.userId);
    return ApiReply::ok(QJsonValue(), QStringLiteral("已发送申请"));
}

ApiReply Friends::checkApply(ApiRequest &r) {
    // Received requests the user rejected are dropped from the list; sent ones
    // stay "waiting" for the requester, who is not told of a rejection.
    const QList<QVariantMap> rows = m_db.rows(
        QStringLiteral("SELECT * FROM friend_requests WHERE (to_id = ? AND status IN (0, 1)) OR from_id = ? "
                       "ORDER BY created_ms DESC, id DESC LIMIT 200"),
        {r.userId, r.userId});
    QJsonArray out;
    // Rows come newest first, so the first of a pair wins. The key has a direction: 7_9 and 9_7
    // are two entries, so crossed requests are both listed.
    QSet<QString> seenPairs;
    for (const QVariantMap &q : rows) {
        const qint64 from = q.value(QStringLiteral("from_id")).toLongLong();
        const qint64 to = q.value(QStringLiteral("to_id")).toLongLong();
        // Asked again after a rejection: only the newest request of a pair is listed.
        const QString pair = QStringLiteral("%1_%2").arg(from).arg(to);
        if (seenPairs.contains(pair))
            continue;
        seenPairs.insert(pair);
        const bool received = to == r.userId;
        const qint64 other = received ? from : to;
        const QVariantMap u = m_users.find(other);
        if (u.isEmpty())
            continue;
        const int stored = q.value(QStringLiteral("status")).toInt();
        // The client gets 0 for a request that waits for this user's answer, 1 for an accepted one
        // and 2 otherwise. A pending request from 7 to 9 is 0 for 9 and 2 for 7; after a rejection
        // 7 still gets 2, and 9 no longer gets that request.
        int status = 2;
        if (stored == kAccepted)
            status = 1;
        else if (stored == kPending && received)
            status = 0;
        QJsonObject o;
        o.insert(QStringLiteral("activeStatus"), 1);
        // The other user's id, not the request's; handleApply and rejectApply take a user id as
        // well.
        o.insert(QStringLiteral("id"), other);
        o.insert(QStringLiteral("avatar"), u.value(QStringLiteral("avatar")).toString());
        o.insert(QStringLiteral("realName"), u.value(QStringLiteral("real_name")).toString());
        o.insert(QStringLiteral("remark"), q.value(QStringLiteral("description")).toString());
        o.insert(QStringLiteral("createTime"),
                 Users::timeText(q.value(QStringLiteral("created_ms")).toLongLong()));
        o.insert(QStringLiteral("isFriend"), m_users.areFriends(r.userId, other));
        o.insert(QStringLiteral("fromWith"), QStringLiteral("%1_%2").arg(from).arg(to));
        o.insert(QStringLiteral("userName"), u.value(QStringLiteral("user_name")).toString());
        o.insert(QStringLiteral("status"), status);
        out.append(o);
    }
    return ApiReply::ok(out);
}

ApiReply Friends::handleApply(ApiRequest &r) {
    const qint64 requester = r.body.integer(QStringLiteral("applyUserId"));
    const qint64 status = r.body.integer(QStringLiteral("status"), 1);
    if (status != 1)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: status")};
    // r.userId has to be the receiver, so a requester cannot accept their own request. The row is
    // read before the update because its friend_tag is needed below.
    const QVariantMap q = m_db.row(
        QStringLiteral("SELECT * FROM friend_requests WHERE from_id = ? AND to_id = ? AND status = ? "
                       "ORDER BY id DESC LIMIT 1"),
        {requester, r.userId, kPending});
    if (q.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("好友申请不存在")};
    m_users.require(requester);
    // A throw in one of the steps up to the commit leaves the requests pending and no friendship
    // rows.
    Transaction tx(m_db);
    m_db.run(QStringLiteral(
                 "UPDATE friend_requests SET status = ? WHERE from_id = ? AND to_id = ? AND status = ?"),
             {kAccepted, requester, r.userId, kPending});
    // A crossed request the other way is settled by the same acceptance.
    m_db.run(QStringLiteral(
                 "UPDATE friend_requests SET status = ? WHERE from_id = ? AND to_id = ? AND status = ?"),
             {kAccepted, r.userId, requester, kPending});
    // The tag the requester typed becomes their remark for the new friend; the accepting user
    // starts without one.
    befriend(requester, r.userId, q.value(QStringLiteral("friend_tag")).toString());
    tx.commit();
    notifyBindChange(requester, r.userId, true);
    return ApiReply::ok(QJsonValue(), QStringLiteral("已通过好友申请"));
}

ApiReply Friends::rejectApply(ApiRequest &r) {
    const qint64 requester = r.body.integer(QStringLiteral("unapplyUserId"));
    // Check and change are one statement: 0 rows means no pending request, whether it never
    // existed or was answered before. The row stays as rejected, and checkApply keeps showing it
    // to the requester as 2.
    const int changed =
        m_db.run(QStringLiteral("UPDATE friend_requests SET status = ? WHERE from_id = ? AND to_id = ? "
                                "AND status = ?"),
                 {kRejected, requester, r.userId, kPending})
            .numRowsAffected();
    if (changed == 0)
        throw ApiError{ApiCode::NotFound, QStringLiteral("好友申请不存在")};
    notifyBindChange(requester, r.userId, true);
    return ApiReply::ok(QJsonValue(), QStringLiteral("已拒绝好友申请"));
}

// f.id needs its alias, or u.id would overwrite it in the map. A friend whose account is marked
// deleted is left out though the friends row stays. u.* also carries salt and pw_hash, so pass
// these maps on through friendItem and not as they are.
QList<QVariantMap> Friends::friendRows(qint64 owner) const {
    return m_db.rows(
        QStringLiteral("SELECT f.id AS relation_id, f.friend_name, u.* FROM friends f "
                       "JOIN users u ON u.id = f.friend_id WHERE f.user_id = ? AND u.deleted = 0 "
                       "ORDER BY u.user_name"),
        {owner});
}

// Expects a map from friendRows, where "id" is the friend's user id and "relation_id" the id of
// the friends row; the reply names them friendId and id.
QJsonObject Friends::friendItem(const QVariantMap &f) {
    const QString remark = f.value(QStringLiteral("friend_name")).toString();
    const QString realName = f.value(QStringLiteral("real_name")).toString();
    const QString userName = f.value(QStringLiteral("user_name")).toString();
    QJsonObject o;
    o.insert(QStringLiteral("chatNumber"), f.value(QStringLiteral("chat_number")).toString());
    o.insert(QStringLiteral("friendId"), f.value(QStringLiteral("id")).toLongLong());
    o.insert(QStringLiteral("friendMobile"), f.value(QStringLiteral("mobile")).toString());
    // Without a remark the relation carries the real name, which the client
    // reads as "no remark" and then shows the nickname.
    o.insert(QStringLiteral("friendName"), remark.isEmpty() ? realName : remark);
    o.insert(QStringLiteral("id"), f.value(QStringLiteral("relation_id")).toLongLong());
    o.insert(QStringLiteral("mobile"), f.value(QStringLiteral("mobile")).toString());
    o.insert(QStringLiteral("status"), 1);
    o.insert(QStringLiteral("updateTime"), Users::timeText(f.value(QStringLiteral("seen_ms")).toLongLong()));
    o.insert(QStringLiteral("headImg"), f.value(QStringLiteral("avatar")).toString());
    o.insert(QStringLiteral("userName"), userName);
    o.insert(QStringLiteral("realName"), realName);
    // The raw remark, so an empty friendTag tells that friendName holds the real name. With real
    // name "Li" and no remark, friendName is "Li" and friendTag is "".
    o.insert(QStringLiteral("friendTag"), remark);
    o.insert(QStringLiteral("banDel"), 0);
    o.insert(QStringLiteral("systemUser"), 0);
    // Taken from the name the client shows, remark or else nickname, so an entry stands under the
    // letter it is read by.
    o.insert(QStringLiteral("initials"), PinyinInitial::of(remark.isEmpty() ? userName : remark));
    return o;
}

ApiReply Friends::friendList(ApiRequest &r) {
    // QMap keeps the letters sorted, but "#" comes before "A" in it, hence the move below: "#",
    // "A", "L" becomes "A", "L", "#". Inside a letter the order is that of friendRows, by nickname
    // even where a remark set the letter.
    QMap<QString, QJsonArray> byLetter;
    for (const QVariantMap &f : friendRows(r.userId)) {
        const QJsonObject item = friendItem(f);
        byLetter[item.value(QStringLiteral("initials")).toString()].append(item);
    }
    QStringList letters = byLetter.keys();
    // "#" goes last, after the letters.
    if (letters.removeAll(QStringLiteral("#")) > 0)
        letters.append(QStringLiteral("#"));
    QJsonArray groups;
    QJsonArray index;
    for (const QString &letter : letters) {
        QJsonObject g;
        g.insert(QStringLiteral("firstLetter"), letter);
        g.insert(QStringLiteral("friends"), byLetter.value(letter));
        groups.append(g);
        index.append(letter);
    }
    QJsonObject data;
    data.insert(QStringLiteral("myFriendList"), groups);
    data.insert(QStringLiteral("myFriendsIndexList"), index);
    return ApiReply::ok(data);
}

ApiReply Friends::updateFriendInfo(ApiRequest &r) {
    const qint64 friendId = r.body.integer(QStringLiteral("friendId"));
    QString remark;
    if (r.body.has(QStringLiteral("friendName")))
        remark = r.body.string(QStringLiteral("friendName"));
    else
        remark = r.body.string(QStringLiteral("friendTag"));
    // An empty remark is allowed and removes the old one; friendItem then falls back to the real
    // name.
    remark = remark.trimmed().left(64);
    const int changed =
        m_db.run(QStringLiteral("UPDATE friends SET friend_name = ? WHERE user_id = ? AND friend_id = ?"),
                 {remark, r.userId, friendId})
            .numRowsAffected();
    // SQLite counts a matched row as changed even if the value is the same, so saving the same
    // remark again is no error.
    if (changed == 0)
        throw ApiError{ApiCode::NotFound, QStringLiteral("对方不是你的好友")};
    return ApiReply::ok(QJsonValue(), QStringLiteral("修改成功"));
}

ApiReply Friends::deleteFriend(ApiRequest &r) {
    const qint64 friendId = r.body.integer(QStringLiteral("friendId"));
    // Both directions go in one statement, so no half friendship remains. With 0 rows the method
    // ends before the steps below, which keeps a stranger's pending request from being deleted.
    const int changed =
        m_db.run(QStringLiteral("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?) OR "
                                "(user_id = ? AND friend_id = ?)"),
                 {r.userId, friendId, friendId, r.userId})
            .numRowsAffected();
    if (changed == 0)
        throw ApiError{ApiCode::NotFound, QStringLiteral("对方不是你的好友")};
    // The old requests go too, so an accepted request of a former friend does
    // not linger as "accepted but not a friend" in either list.
    m_db.run(
        QStringLiteral(
            "DELETE FROM friend_requests WHERE (from_id = ? AND to_id = ?) OR (from_id = ? AND to_id = ?)"),
        {r.userId, friendId, friendId, r.userId});
    // The one who deleted leaves the one-to-one chat, so it is not listed to them again; a new
    // friendship (creating the chat) or a message of a new friendship brings them back into it.
    const QString pairKey =
        QStringLiteral("%1_%2").arg(qMin(r.userId, friendId)).arg(qMax(r.userId, friendId));
    // The smaller id comes first in the key: 10007 deleting 10003 and the reverse both give
    // "10003_10007". The other member stays active, so their next message gets as far as
    // ChatRelay's friend check. Without such a chat no row matches and nothing changes.
    m_db.run(
        QStringLiteral("UPDATE group_members SET active = 0, left_ms = ?, unread = 0 WHERE user_id = ? AND "
                       "group_id IN (SELECT id FROM chat_groups WHERE pair_key = ?)"),
        {Users::nowMs(), r.userId, pairKey});
    notifyBindChange(friendId, r.userId, true);
    return ApiReply::ok(QJsonValue(), QStringLiteral("删除成功"));
}

/*
 * Answers the chat routes from the database: opening a one-to-one chat, listing a user's chats,
 * and reading a chat's details, members and messages. Access rests on group_members, where active
 * marks who is in, while deleted on chat_groups hides a whole chat. requireMembership checks both
 * before details, members or messages are read; the list filters in its own query. groupInfo
 * shapes a chat as one viewer sees it and serves both the list and the details. Refusals leave a
 * handler as a thrown ApiError.
 */
#include "Chat.h"

#include "ApiError.h"
#include "Database.h"
#include "Users.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>

namespace {
// Gives JSON objects and arrays back as structure and anything else as the stored text:
// {"text":"hi"} becomes an object, while hello or 42 stays a string.
QJsonValue parseContent(const QString &stored) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return stored;
}
} // namespace

Chat::Chat(Database &db, Users &users) : m_db(db), m_users(users) {}

void Chat::registerRoutes(Router &router) {
    router.post(QStringLiteral("/corvale/imChatGroup/createSingleChat"),
                [this](ApiRequest &r) { return createSingle(r); });
    router.post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                [this](ApiRequest &r) { return groupList(r); });
    router.post(QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId"),
                [this](ApiRequest &r) { return history(r); });
    router.post(QStringLiteral("/corvale/imChatGroup/getChatGroupInfo"),
                [this](ApiRequest &r) { return info(r); });
    router.post(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                [this](ApiRequest &r) { return members(r); });
}

// The time in milliseconds followed by six random digits: 1700000000000 and 123456 give
// "1700000000000123456". The lower bound keeps the tail at six digits; the upper bound is
// exclusive.
QString Chat::newGroupId() {
    return QString::number(Users::nowMs()) +
           QString::number(QRandomGenerator::system()->bounded(100000, 999999));
}

QVariantMap Chat::group(const QString &groupId) const {
    return m_db.row(QStringLiteral("SELECT * FROM chat_groups WHERE id = ? AND deleted = 0"), {groupId});
}

// Answers yes or no where requireMembership throws. The join makes a deleted chat count as no
// membership, even if the member row is still active.
bool Chat::isActiveMember(const QString &groupId, qint64 userId) const {
    return m_db.scalar(QStringLiteral(
                           "SELECT COUNT(*) FROM group_members m JOIN chat_groups g ON g.id = m.group_id "
                           "WHERE m.group_id = ? AND m.user_id = ? AND m.active = 1 AND g.deleted = 0"),
                       {groupId, userId})
               .toInt() > 0;
}

// Looks at member rows alone, not at whether the chat is deleted. Sorted by row id, so someone
// brought back by createSingleChat keeps the old place, as the row is revived and not added anew.
QList<qint64> Chat::activeMembers(const QString &groupId) const {
    QList<qint64> out;
    for (const QVariantMap &m :
         m_db.rows(QStringLiteral("SELECT user_id FROM group_members WHERE group_id = ? AND "
                                  "active = 1 ORDER BY id"),
                   {groupId}))
        out.append(m.value(QStringLiteral("user_id")).toLongLong());
    return out;
}

// A missing or deleted chat fails as NotFound before membership is looked at. Someone who left has
// a row with active = 0 and is refused like a stranger.
QVariantMap Chat::requireMembership(const QString &groupId, qint64 userId) const {
    if (group(groupId).isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("群聊不存在")};
    const QVariantMap m = m_db.row(
        QStringLiteral("SELECT * FROM group_members WHERE group_id = ? AND user_id = ? AND active = 1"),
        {groupId, userId});
    if (m.isEmpty())
        throw ApiError{ApiCode::Forbidden, QStringLiteral("你不是该群成员")};
    return m;
}

// Short text for the last message. Types 2, 7 and 13 get a fixed label for picture, red packet and
// transfer, whatever they hold. Otherwise the text field is used, and content that is no object or
// has no text gives an empty string.
QString Chat::preview(int contentType, const QJsonValue &content) {
    switch (contentType) {
    case 2:
        return QStringLiteral("[图片]");
    case 7:
        return QStringLiteral("[红包]");
    case 13:
        return QStringLiteral("[转账]");
    default:
        return content.toObject().value(QStringLiteral("text")).toString();
    }
}

// Joins three parts: the viewer's member row, the chat itself and its newest message. It checks no
// access, so that has to be settled first, as groupList does in its query and info through
// requireMembership.
QJsonObject Chat::groupInfo(const QString &groupId, qint64 viewer) const {
    const QVariantMap g = m_db.row(QStringLiteral("SELECT * FROM chat_groups WHERE id = ?"), {groupId});
    // Not limited to active rows, so a member who left still gets the stored values, with delFlag
    // set to 1.
    const QVariantMap m = m_db.row(
        QStringLiteral("SELECT * FROM group_members WHERE group_id = ? AND user_id = ?"), {groupId, viewer});
    const int type = g.value(QStringLiteral("group_type")).toInt();
    const qint64 creator = g.value(QStringLiteral("create_user")).toLongLong();
    const QList<qint64> members = activeMembers(groupId);

    QString name = g.value(QStringLiteral("name")).toString();
    QString avatar = g.value(QStringLiteral("avatar")).toString();
    qint64 friendUserId = 0;
    if (type != 1) {
        // A one-to-one chat is named, for each side, after the other person.
        const QVariantMap other = m_db.row(
            QStringLiteral(
                "SELECT u.* FROM group_members m JOIN users u ON u.id = m.user_id WHERE m.group_id = ? "
                "AND m.user_id <> ? LIMIT 1"),
            {groupId, viewer});
        // The lookup above takes the other side's row whether or not it is active, so the chat
        // keeps its name after that person leaves.
        friendUserId = other.value(QStringLiteral("id")).toLongLong();
        const QString remark = m_users.remarkFor(viewer, friendUserId);
        name = remark.isEmpty() ? other.value(QStringLiteral("user_name")).toString() : remark;
        avatar = other.value(QStringLiteral("avatar")).toString();
    }

    QJsonObject gu;
    gu.insert(QStringLiteral("chatStatus"), m.value(QStringLiteral("chat_status")).toInt());
    gu.insert(QStringLiteral("createTime"),
              Users::timeText(m.value(QStringLiteral("created_ms")).toLongLong()));
    gu.insert(QStringLiteral("createUser"), creator);
    // Runs the other way round from the column: active 1 gives 0, while active 0 or no row at all
    // gives 1.
    gu.insert(QStringLiteral("delFlag"), m.value(QStringLiteral("active")).toInt() ? 0 : 1);
    gu.insert(QStringLiteral("groupId"), groupId);
    gu.insert(QStringLiteral("hiddenFlag"), 0);
    gu.insert(QStringLiteral("id"), m.value(QStringLiteral("id")).toLongLong());
    gu.insert(QStringLiteral("memberType"), viewer == creator ? 1 : 0);
    gu.insert(QStringLiteral("readTime"), Users::timeText(m.value(QStringLiteral("read_ms")).toLongLong()));
    gu.insert(QStringLiteral("saveFlag"), 0);
    gu.insert(QStringLiteral("showOptionFlag"), true);
    gu.insert(QStringLiteral("topFlag"), m.value(QStringLiteral("top_flag")).toInt());
    gu.insert(QStringLiteral("unReadNum"), m.value(QStringLiteral("unread")).toInt());
    gu.insert(QStringLiteral("userId"), viewer);

    QJsonObject ig;
    ig.insert(QStringLiteral("canAddFriendFlag"), 1);
    ig.insert(QStringLiteral("createTime"),
              Users::timeText(g.value(QStringLiteral("created_ms")).toLongLong()));
    ig.insert(QStringLiteral("createUser"), creator);
    ig.insert(QStringLiteral("delFlag"), g.value(QStringLiteral("deleted")).toInt());
    ig.insert(QStringLiteral("friendUserId"), friendUserId);
    ig.insert(QStringLiteral("groupId"), groupId);
    ig.insert(QStringLiteral("groupName"), name);
    ig.insert(QStringLiteral("groupStatus"), g.value(QStringLiteral("group_status")).toInt());
    ig.insert(QStringLiteral("groupType"), type);
    ig.insert(QStringLiteral("maxMemberCount"), g.value(QStringLiteral("max_count")).toInt());
    ig.insert(QStringLiteral("showNoticeFlag"), 0);
    // Counts active members, so a one-to-one chat shows 1 when one side has left.
    ig.insert(QStringLiteral("memberCounts"), static_cast<int>(members.size()));
    ig.insert(QStringLiteral("groupAvatar"), avatar);

    // The highest seq is taken as newest. The left join keeps a message whose sender has no users
    // row, with an empty user name.
    const QVariantMap last = m_db.row(
        QStringLiteral("SELECT msg.*, u.user_name FROM messages msg LEFT JOIN users u ON u.id = msg.user_id "
                       "WHERE msg.group_id = ? ORDER BY msg.seq DESC LIMIT 1"),
        {groupId});
    QJsonObject ref;
    // A chat without messages shows its creation time; the values read from the empty row below
    // fall back to 0, false or empty text.
    const qint64 lastMs = last.isEmpty() ? g.value(QStringLiteral("created_ms")).toLongLong()
                                         : last.value(QStringLiteral("created_ms")).toLongLong();
    const int ct = last.value(QStringLiteral("content_type")).toInt();
    ref.insert(QStringLiteral("createTime"), Users::timeText(lastMs));
    ref.insert(QStringLiteral("delFlag"), 0);
    ref.insert(QStringLiteral("lastMsgContent"),
               last.isEmpty() ? QString()
                              : preview(ct, parseContent(last.value(QStringLiteral("content")).toString())));
    ref.insert(QStringLiteral("meFlag"), last.value(QStringLiteral("user_id")).toLongLong() == viewer);
    ref.insert(QStringLiteral("msgContentType"), ct);
    ref.insert(QStringLiteral("msgFromPlat"), last.value(QStringLiteral("plat_from")).toInt());
    ref.insert(QStringLiteral("msgFromUserId"), last.value(QStringLiteral("user_id")).toLongLong());
    ref.insert(QStringLiteral("msgGroupId"), groupId);
    ref.insert(QStringLiteral("msgId"), last.value(QStringLiteral("id")).toString());
    ref.insert(QStringLiteral("msgSearchWords"), QString());
    ref.insert(QStringLiteral("msgType"), last.value(QStringLiteral("message_type")).toInt());
    ref.insert(QStringLiteral("revertFlag"), false);
    ref.insert(QStringLiteral("userName"), last.value(QStringLiteral("user_name")).toString());

    QJsonObject o;
    o.insert(QStringLiteral("groupUser"), gu);
    o.insert(QStringLiteral("imGroup"), ig);
    o.insert(QStringLiteral("imGroupMessageRef"), ref);
    return o;
}

// Finds or creates the one chat of two users and brings both back in. It makes several writes and
// opens no transaction itself, so the caller should hold one, as createSingle does.
QString Chat::createSingleChat(qint64 a, qint64 b) {
    // Smaller id first, so both directions find the same chat: users 7 and 3 give "3_7" whoever
    // asks.
    const QString pairKey = QStringLiteral("%1_%2").arg(qMin(a, b)).arg(qMax(a, b));
    const qint64 now = Users::nowMs();
    // Deleted chats are matched too, so reopening brings back the old chat under its old id
    // instead of starting a second one.
    QString groupId =
        m_db.scalar(QStringLiteral("SELECT id FROM chat_groups WHERE pair_key = ?"), {pairKey}).toString();
    if (groupId.isEmpty()) {
        groupId = newGroupId();
        m_db.run(QStringLiteral(
                     "INSERT INTO chat_groups (id, group_type, create_user, max_count, pair_key, created_ms, "
                     "last_ms) VALUES (?, 0, ?, 2, ?, ?, ?)"),
                 {groupId, a, pairKey, now, now});
    }
    for (qint64 uid : {a, b}) {
        // Adds a missing member or revives an existing row. SQL reads the old values on the
        // right-hand side, so active = 0 there means the user had left: an unread count of 5
        // becomes 0 for them but stays 5 for a member still in.
        m_db.run(QStringLiteral(
                     "INSERT INTO group_members (group_id, user_id, created_ms) VALUES (?, ?, ?) "
                     "ON CONFLICT(group_id, user_id) DO UPDATE SET unread = CASE WHEN active = 0 THEN 0 "
                     "ELSE unread END, left_ms = 0, active = 1"),
                 {groupId, uid, now});
    }
    // last_ms is not touched, so a reopened chat comes back at its former position in the order
    // groupList uses.
    m_db.run(QStringLiteral("UPDATE chat_groups SET deleted = 0 WHERE id = ?"), {groupId});
    return groupId;
}

// The friend's id comes in fromUser. The caller is taken from the request's userId, and a toUser
// that names someone else is refused.
ApiReply Chat::createSingle(ApiRequest &r) {
    const qint64 friendId = r.body.integer(QStringLiteral("fromUser"));
    if (r.body.has(QStringLiteral("toUser")) && r.body.integer(QStringLiteral("toUser")) != r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("参数错误: toUser")};
    if (friendId == r.userId)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("不能和自己聊天")};
    m_users.require(friendId);
    if (!m_users.areFriends(r.userId, friendId))
        throw ApiError{ApiCode::Forbidden, QStringLiteral("对方不是你的好友")};
    // Opened after the checks, so a refusal writes nothing; the chat row and both member rows are
    // then committed together.
    Transaction tx(m_db);
    const QString groupId = createSingleChat(r.userId, friendId);
    tx.commit();
    QJsonObject data;
    data.insert(QStringLiteral("groupId"), groupId);
    return ApiReply::ok(data);
}

ApiReply Chat::groupList(ApiRequest &r) {
    // Page values out of range are pulled into it instead of refused. Page 3 with size 50 skips (3
    // - 1) * 50 = 100 chats.
    const qint64 pageNumber = qMax<qint64>(1, r.body.integer(QStringLiteral("pageNumber"), 1));
    const qint64 pageSize = std::clamp<qint64>(r.body.integer(QStringLiteral("pageSize"), 500), 1, 500);
    const QList<QVariantMap> rows =
        m_db.rows(QStringLiteral("SELECT g.id FROM group_members m JOIN chat_groups g ON g.id = m.group_id "
                                 "WHERE m.user_id = ? AND m.active = 1 AND g.deleted = 0 ORDER BY g.last_ms "
                                 "DESC LIMIT ? OFFSET ?"),
                  {r.userId, pageSize, (pageNumber - 1) * pageSize});
    QJsonArray out;
    // groupInfo runs several queries of its own for each chat, so the cost grows with the page
    // size.
    for (const QVariantMap &row : rows)
        out.append(groupInfo(row.value(QStringLiteral("id")).toString(), r.userId));
    return ApiReply::ok(out);
}

ApiReply Chat::history(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("groupId"));
    const qint64 pageNum = qMax<qint64>(1, r.body.integer(QStringLiteral("pageNum"), 1));
    // Unlike in groupList, a size of 0 is let through and gives an empty list.
    const qint64 pageSize = std::clamp<qint64>(r.body.integer(QStringLiteral("pageSize"), 20), 0, 500);
    requireMembership(groupId, r.userId);
    // Newest first: page 2 with size 20 returns the 21st to 40th newest. Messages whose sender has
    // no users row stay in, with empty name, avatar and mobile.
    const QList<QVariantMap> rows = m_db.rows(
        QStringLiteral("SELECT msg.*, u.user_name, u.avatar, u.mobile FROM messages msg LEFT JOIN users u ON "
                       "u.id = msg.user_id WHERE msg.group_id = ? ORDER BY msg.seq DESC LIMIT ? OFFSET ?"),
        {groupId, pageSize, (pageNum - 1) * pageSize});
    QJsonArray out;
    for (const QVariantMap &m : rows) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), m.value(QStringLiteral("id")).toString());
        o.insert(QStringLiteral("chatGroupId"), groupId);
        o.insert(QStringLiteral("userId"), m.value(QStringLiteral("user_id")).toLongLong());
        o.insert(QStringLiteral("userName"), m.value(QStringLiteral("user_name")).toString());
        o.insert(QStringLiteral("userAvatar"), m.value(QStringLiteral("avatar")).toString());
        o.insert(QStringLiteral("mobile"), m.value(QStringLiteral("mobile")).toString());
        o.insert(QStringLiteral("messageType"), m.value(QStringLiteral("message_type")).toInt());
        o.insert(QStringLiteral("contentType"), m.value(QStringLiteral("content_type")).toInt());
        o.insert(QStringLiteral("content"), parseContent(m.value(QStringLiteral("content")).toString()));
        o.insert(QStringLiteral("platFrom"), m.value(QStringLiteral("plat_from")).toInt());
        o.insert(QStringLiteral("createTime"),
                 Users::timeText(m.value(QStringLiteral("created_ms")).toLongLong()));
        o.insert(QStringLiteral("timestamp"), m.value(QStringLiteral("created_ms")).toLongLong());
        out.append(o);
    }
    return ApiReply::ok(out);
}

ApiReply Chat::info(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    requireMembership(groupId, r.userId);
    // Opening a chat counts as reading it.
    m_db.run(
        QStringLiteral("UPDATE group_members SET unread = 0, read_ms = ? WHERE group_id = ? AND user_id = ?"),
        {Users::nowMs(), groupId, r.userId});
    // Read after the update, so the reply already shows unReadNum 0 and the new readTime.
    return ApiReply::ok(groupInfo(groupId, r.userId));
}

ApiReply Chat::members(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    requireMembership(groupId, r.userId);
    // The chat row is there, since requireMembership has just thrown for a missing or deleted one.
    const qint64 creator = group(groupId).value(QStringLiteral("create_user")).toLongLong();
    QJsonArray out;
    for (const QVariantMap &u :
         m_db.rows(QStringLiteral("SELECT u.* FROM group_members m JOIN users u ON "
                                  "u.id = m.user_id WHERE m.group_id = ? AND m.active = 1 "
                                  "ORDER BY m.id"),
                   {groupId})) {
        const qint64 id = u.value(QStringLiteral("id")).toLongLong();
        QJsonObject o;
        o.insert(QStringLiteral("userName"), u.value(QStringLiteral("user_name")).toString());
        o.insert(QStringLiteral("userId"), id);
        // The remark is the viewer's own, so two members asking about the same chat can get
        // different values here.
        o.insert(QStringLiteral("friendName"), m_users.remarkFor(r.userId, id));
        o.insert(QStringLiteral("userAvatar"), u.value(QStringLiteral("avatar")).toString());
        o.insert(QStringLiteral("createUser"), creator);
        out.append(o);
    }
    return ApiReply::ok(out);
}

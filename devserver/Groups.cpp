/*
 * Creates group chats and manages their members, settings and end. Handlers that act on an
 * existing group first pass requireGroupChat() or the stricter requireCreator(), whose returned
 * row then supplies the type, owner and limit for further checks. Leaving or being removed does
 * not delete a group_members row but marks it inactive, so rejoining revives the old row. Changes
 * that span several rows run in a Transaction, and users who lose a group through the creator are
 * told by tellClosed() only after the commit.
 */
#include "Groups.h"

#include "ApiError.h"
#include "Chat.h"
#include "Database.h"
#include "Friends.h"
#include "PushHub.h"
#include "Users.h"

#include <QJsonArray>
#include <algorithm>

namespace {
// Compared with QString::size(), which counts UTF-16 units: a common Chinese character counts as
// one, most emoji as two.
constexpr int kMaxGroupName = 64;
} // namespace

Groups::Groups(Database &db, Users &users, Chat &chat, Friends &friends, PushHub &hub)
    : m_db(db), m_users(users), m_chat(chat), m_friends(friends), m_hub(hub) {}

// Sends each user a system message shaped like a chat message, without storing it here. Call it
// after the commit, with the group row read before the change. The recipients are no longer active
// members by then, so they are passed in explicitly.
void Groups::tellClosed(const QVariantMap &group, qint64 byUser, const QList<qint64> &userIds,
                        const QString &text, const QString &sysMsgType) {
    const qint64 now = Users::nowMs();
    const QString groupId = group.value(QStringLiteral("id")).toString();
    const QVariantMap by = m_users.find(byUser);
    for (qint64 id : userIds) {
        QJsonObject content;
        content.insert(QStringLiteral("text"), text);
        content.insert(QStringLiteral("sysMsgType"), sysMsgType);
        content.insert(QStringLiteral("memberId"), id);
        QJsonObject m;
        // All recipients share one timestamp, so the user id keeps the message ids apart: group G,
        // user 7 and time 1700000000000 give "sys-G-7-1700000000000".
        m.insert(QStringLiteral("id"), QStringLiteral("sys-%1-%2-%3").arg(groupId).arg(id).arg(now));
        m.insert(QStringLiteral("chatGroupId"), groupId);
        m.insert(QStringLiteral("userId"), byUser);
        // Fixed to false because byUser is never among the recipients: deleteMembers() refuses the
        // creator's id and dismiss() removes it from the list.
        m.insert(QStringLiteral("meFlag"), false);
        m.insert(QStringLiteral("userName"), by.value(QStringLiteral("user_name")).toString());
        m.insert(QStringLiteral("userAvatar"), by.value(QStringLiteral("avatar")).toString());
        m.insert(QStringLiteral("mobile"), by.value(QStringLiteral("mobile")).toString());
        m.insert(QStringLiteral("messageType"), 0);
        m.insert(QStringLiteral("contentType"), 1);
        m.insert(QStringLiteral("content"), content);
        m.insert(QStringLiteral("timestamp"), now);
        m.insert(QStringLiteral("platFrom"), 1);
        m.insert(QStringLiteral("showTimeFlag"), false);
        m.insert(QStringLiteral("groupName"), group.value(QStringLiteral("name")).toString());
        m.insert(QStringLiteral("groupType"), 1);
        // Queried after the change was committed, so the number reflects the group without the
        // members just removed.
        m.insert(QStringLiteral("memberCounts"), static_cast<int>(m_chat.activeMembers(groupId).size()));
        m.insert(QStringLiteral("groupAvatar"), group.value(QStringLiteral("avatar")).toString());
        m_hub.push(id, QStringLiteral("Chatting"), m);
    }
}

void Groups::registerRoutes(Router &router) {
    router.post(QStringLiteral("/corvale/imChatGroup/launchChatGroup"),
                [this](ApiRequest &r) { return launchGroup(r); });
    router.post(QStringLiteral("/corvale/imGroupUser/addMemberForGroup"),
                [this](ApiRequest &r) { return addMembers(r); });
    router.post(QStringLiteral("/corvale/imGroupUser/deleteMemberForGroup"),
                [this](ApiRequest &r) { return deleteMembers(r); });
    // This path and the next share the imUserFriend prefix with routes registered by Friends, but
    // they need group membership and so are handled here.
    router.post(QStringLiteral("/corvale/imUserFriend/getMyFriendListForAdd"),
                [this](ApiRequest &r) { return friendsForAdd(r); });
    router.post(QStringLiteral("/corvale/imUserFriend/getMyFriendListForDel"),
                [this](ApiRequest &r) { return membersForDel(r); });
    router.post(QStringLiteral("/corvale/imGroupUser/updateMyGroupSet"),
                [this](ApiRequest &r) { return updateMySet(r); });
    router.post(QStringLiteral("/corvale/imChatGroup/setChatGroupInfo"),
                [this](ApiRequest &r) { return setStatus(r); });
    router.post(QStringLiteral("/corvale/imChatGroup/updateGroupInfo"),
                [this](ApiRequest &r) { return updateInfo(r); });
    router.post(QStringLiteral("/corvale/imGroupUser/quitChatGroup"),
                [this](ApiRequest &r) { return quit(r); });
    router.post(QStringLiteral("/corvale/imGroupUser/delChatGroup"),
                [this](ApiRequest &r) { return dismiss(r); });
}

// Checks existence before membership, so an unknown id gives NotFound and a foreign group
// Forbidden. It does not look at group_type, so one-to-one chats pass too; handlers meant for
// groups alone must test the type themselves.
QVariantMap Groups::requireGroupChat(const QString &groupId, qint64 userId) const {
    const QVariantMap g = m_chat.group(groupId);
    if (g.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("群聊不存在")};
    if (!m_chat.isActiveMember(groupId, userId))
        throw ApiError{ApiCode::Forbidden, QStringLiteral("你不是该群成员")};
    return g;
}

// Adds two conditions to the membership check: the chat must be a group (type 1) and the user its
// creator. The type is tested first, so a one-to-one chat is reported as unsupported rather than
// as a missing right.
QVariantMap Groups::requireCreator(const QString &groupId, qint64 userId) const {
    const QVariantMap g = requireGroupChat(groupId, userId);
    if (g.value(QStringLiteral("group_type")).toInt() != 1)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("单聊不支持该操作")};
    if (g.value(QStringLiteral("create_user")).toLongLong() != userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("只有群主有权限修改")};
    return g;
}

// Writes the group and its member rows without checking friendship, name or limit, and without a
// transaction of its own. The caller must do both, as launchGroup() does.
QString Groups::launch(qint64 creator, const QString &name, const QString &avatar,
                       const QList<qint64> &members, int maxCount) {
    const QString groupId = Chat::newGroupId();
    const qint64 now = Users::nowMs();
    m_db.run(QStringLiteral(
                 "INSERT INTO chat_groups (id, group_type, name, avatar, create_user, max_count, created_ms, "
                 "last_ms) VALUES (?, 1, ?, ?, ?, ?, ?, ?)"),
             {groupId, name, avatar, creator, maxCount, now, now});
    // The creator goes in first and repeats are dropped, so each user gets one row: creator 5 with
    // members 7, 5, 7 gives 5, 7. Only the creator's row has member_type 1.
    QList<qint64> all{creator};
    for (qint64 id : members) {
        if (!all.contains(id))
            all.append(id);
    }
    for (qint64 id : all) {
        m_db.run(
            QStringLiteral(
                "INSERT INTO group_members (group_id, user_id, member_type, created_ms) VALUES (?, ?, ?, ?)"),
            {groupId, id, id == creator ? 1 : 0, now});
    }
    return groupId;
}

ApiReply Groups::launchGroup(ApiRequest &r) {
    const QString name = r.body.string(QStringLiteral("chatGroupName")).trimmed();
    const QString avatar = r.body.string(QStringLiteral("chatGroupAvatar"), QString());
    const QList<qint64> members = r.body.integerList(QStringLiteral("chatGroupMembers"));
    // Clamped as a 64-bit value before the cast. 4294967299 becomes 500, whereas casting first
    // would wrap it to 3. A request for 1 is raised to 3.
    const int maxCount =
        static_cast<int>(std::clamp<qint64>(r.body.integer(QStringLiteral("maxCount"), 500), 3, 500));
    // The creator is the caller in any case; a createUser field is only accepted when it agrees
    // with that.
    if (r.body.has(QStringLiteral("createUser")) && r.body.integer(QStringLiteral("createUser")) != r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("参数错误: createUser")};
    if (name.isEmpty() || name.size() > kMaxGroupName)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入群聊名称")};
    // The caller and repeated ids are skipped before the friendship test, so listing oneself is
    // harmless. A list holding nothing else ends up empty and is refused below.
    QList<qint64> others;
    for (qint64 id : members) {
        if (id == r.userId || others.contains(id))
            continue;
        if (!m_users.areFriends(r.userId, id))
            throw ApiError{ApiCode::Forbidden, QStringLiteral("只能邀请好友加入群聊")};
        others.append(id);
    }
    if (others.isEmpty())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请选择群成员")};
    // The added one is the creator. With maxCount 3, two others fit and three do not.
    if (others.size() + 1 > maxCount)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("群成员数量超出上限")};
    // Covers the group row and its members, so an error on a later member does not leave a
    // half-filled group.
    Transaction tx(m_db);
    const QString groupId = launch(r.userId, name, avatar, others, maxCount);
    tx.commit();
    QJsonObject data;
    data.insert(QStringLiteral("groupId"), groupId);
    return ApiReply::ok(data, QStringLiteral("创建成功"));
}

// Any active member may invite, not just the creator, but only people who are the inviter's own
// friends.
ApiReply Groups::addMembers(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    const QList<qint64> ids = r.body.integerList(QStringLiteral("members"));
    const QVariantMap g = requireGroupChat(groupId, r.userId);
    if (g.value(QStringLiteral("group_type")).toInt() != 1)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("单聊不支持该操作")};
    if (ids.isEmpty())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请选择成员")};
    // The whole list is checked before anything is written, so one unsuitable id refuses the
    // request and no one is added.
    for (qint64 id : ids) {
        if (!m_users.areFriends(r.userId, id))
            throw ApiError{ApiCode::Forbidden, QStringLiteral("只能邀请好友加入群聊")};
        if (m_chat.isActiveMember(groupId, id))
            throw ApiError{ApiCode::Conflict, QStringLiteral("该用户已在群中")};
    }
    // With max_count 500 and 498 active members, two ids fit; three would give 501 and are
    // refused.
    if (m_chat.activeMembers(groupId).size() + ids.size() > g.value(QStringLiteral("max_count")).toInt())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("群成员数量超出上限")};
    Transaction tx(m_db);
    const qint64 now = Users::nowMs();
    for (qint64 id : ids) {
        // Someone who left still has a row, so a plain insert would hit the (group_id, user_id)
        // key. The conflict branch makes that row active again and clears the unread count and
        // leaving time; its other columns, such as chat_status and top_flag, keep their old
        // values.
        m_db.run(QStringLiteral(
                     "INSERT INTO group_members (group_id, user_id, created_ms) VALUES (?, ?, ?) "
                     "ON CONFLICT(group_id, user_id) DO UPDATE SET active = 1, unread = 0, left_ms = 0"),
                 {groupId, id, now});
    }
    tx.commit();
    return ApiReply::ok(QJsonValue(), QStringLiteral("添加成功"));
}

ApiReply Groups::deleteMembers(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    const QList<qint64> ids = r.body.integerList(QStringLiteral("members"));
    const QVariantMap g = requireCreator(groupId, r.userId);
    if (ids.isEmpty())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请选择成员")};
    // Creator actions require an active membership, so removing the creator would leave a group
    // that nobody could manage.
    if (ids.contains(r.userId))
        throw ApiError{ApiCode::BadRequest, QStringLiteral("不能移除群主")};
    for (qint64 id : ids) {
        if (!m_chat.isActiveMember(groupId, id))
            throw ApiError{ApiCode::NotFound, QStringLiteral("该用户不在群中")};
    }
    Transaction tx(m_db);
    for (qint64 id : ids) {
        // The row stays with its leaving time, and addMembers() relies on it when the user is
        // invited again.
        m_db.run(QStringLiteral(
                     "UPDATE group_members SET active = 0, left_ms = ? WHERE group_id = ? AND user_id = ?"),
                 {Users::nowMs(), groupId, id});
    }
    tx.commit();
    // Comes after the commit so that nobody is told of a removal that was rolled back. It uses the
    // group row read at the start.
    tellClosed(g, r.userId, ids, QStringLiteral("你已被移出群聊"), QStringLiteral("deleteMember"));
    return ApiReply::ok(QJsonValue(), QStringLiteral("删除成功"));
}

ApiReply Groups::friendsForAdd(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    // Called only for its checks; the returned row is not needed.
    requireGroupChat(groupId, r.userId);
    const QList<qint64> members = m_chat.activeMembers(groupId);
    QJsonArray out;
    for (const QVariantMap &f : m_friends.friendRows(r.userId)) {
        // Leaves out exactly those whom addMembers() would refuse as already present. Former
        // members are offered again.
        if (!members.contains(f.value(QStringLiteral("id")).toLongLong()))
            out.append(Friends::friendItem(f));
    }
    return ApiReply::ok(out);
}

// Any member may read this list, since it changes nothing; the creator's right is checked when
// deleteMembers() runs. The caller is left out, which also keeps the creator from picking
// themselves.
ApiReply Groups::membersForDel(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    requireGroupChat(groupId, r.userId);
    QJsonArray out;
    for (const QVariantMap &u :
         m_db.rows(QStringLiteral("SELECT u.* FROM group_members m JOIN users u ON "
                                  "u.id = m.user_id WHERE m.group_id = ? AND m.active = 1 "
                                  "AND m.user_id <> ? ORDER BY m.id"),
                   {groupId, r.userId})) {
        const qint64 id = u.value(QStringLiteral("id")).toLongLong();
        QJsonObject o;
        // The name is the caller's remark for that member, so it depends on who asks.
        o.insert(QStringLiteral("friendName"), m_users.remarkFor(r.userId, id));
        o.insert(QStringLiteral("realName"), u.value(QStringLiteral("real_name")).toString());
        o.insert(QStringLiteral("userName"), u.value(QStringLiteral("user_name")).toString());
        o.insert(QStringLiteral("userId"), id);
        o.insert(QStringLiteral("headImg"), u.value(QStringLiteral("avatar")).toString());
        o.insert(QStringLiteral("chatNumber"), u.value(QStringLiteral("chat_number")).toString());
        o.insert(QStringLiteral("mobile"), u.value(QStringLiteral("mobile")).toString());
        out.append(o);
    }
    return ApiReply::ok(out);
}

ApiReply Groups::updateMySet(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("groupId"));
    if (r.body.has(QStringLiteral("userId")) && r.body.integer(QStringLiteral("userId")) != r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("参数错误: userId")};
    // Both settings are written on every call and a missing one counts as 0, so a client that
    // changes one must send the current value of the other too.
    const qint64 chatStatus = r.body.integer(QStringLiteral("chatStatus"), 0);
    const qint64 topFlag = r.body.integer(QStringLiteral("topFlag"), 0);
    if ((chatStatus != 0 && chatStatus != 1) || (topFlag != 0 && topFlag != 1))
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误")};
    // There is deliberately no creator or group_type test: the settings belong to the caller's own
    // member row and apply to one-to-one chats as well.
    requireGroupChat(groupId, r.userId);
    m_db.run(QStringLiteral(
                 "UPDATE group_members SET chat_status = ?, top_flag = ? WHERE group_id = ? AND user_id = ?"),
             {chatStatus, topFlag, groupId, r.userId});
    return ApiReply::ok(QJsonValue(), QStringLiteral("设置成功"));
}

ApiReply Groups::setStatus(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("chatGroupId"));
    const qint64 status = r.body.integer(QStringLiteral("chatGroupStatus"));
    // Values 0 to 2 are accepted and stored unchanged.
    if (status < 0 || status > 2)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: chatGroupStatus")};
    requireCreator(groupId, r.userId);
    m_db.run(QStringLiteral("UPDATE chat_groups SET group_status = ? WHERE id = ?"), {status, groupId});
    return ApiReply::ok(QJsonValue(), QStringLiteral("设置成功"));
}

ApiReply Groups::updateInfo(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("groupId"));
    requireCreator(groupId, r.userId);
    bool changed = false;
    // Each field is optional and changed only when present, but a request with neither is refused
    // at the end.
    if (r.body.has(QStringLiteral("groupName"))) {
        const QString name = r.body.string(QStringLiteral("groupName")).trimmed();
        if (name.isEmpty() || name.size() > kMaxGroupName)
            throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入群聊名称")};
        m_db.run(QStringLiteral("UPDATE chat_groups SET name = ? WHERE id = ?"), {name, groupId});
        changed = true;
    }
    // Unlike the name, the avatar may be empty, which clears it.
    if (r.body.has(QStringLiteral("groupAvatar"))) {
        const QString avatar = r.body.string(QStringLiteral("groupAvatar"));
        if (avatar.size() > 1024)
            throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: groupAvatar")};
        m_db.run(QStringLiteral("UPDATE chat_groups SET avatar = ? WHERE id = ?"), {avatar, groupId});
        changed = true;
    }
    if (!changed)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("没有要修改的内容")};
    return ApiReply::ok(QJsonValue(), QStringLiteral("修改成功"));
}

ApiReply Groups::quit(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("groupId"));
    const QVariantMap g = requireGroupChat(groupId, r.userId);
    if (g.value(QStringLiteral("group_type")).toInt() != 1)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("单聊不支持该操作")};
    // The creator has to dismiss the group instead, because the creator actions depend on the
    // creator being an active member.
    if (g.value(QStringLiteral("create_user")).toLongLong() == r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("群主不能退出群聊，请解散群组")};
    // Only the caller's row changes, so one statement is enough and no transaction is opened. The
    // remaining members get no push from here.
    m_db.run(
        QStringLiteral("UPDATE group_members SET active = 0, left_ms = ? WHERE group_id = ? AND user_id = ?"),
        {Users::nowMs(), groupId, r.userId});
    return ApiReply::ok(QJsonValue(), QStringLiteral("退出成功"));
}

ApiReply Groups::dismiss(ApiRequest &r) {
    const QString groupId = r.body.string(QStringLiteral("groupId"));
    const QVariantMap g = requireCreator(groupId, r.userId);
    // Must be read before the update below, which makes every member inactive and would leave
    // nobody to notify. The creator is taken out because they made the request.
    QList<qint64> others = m_chat.activeMembers(groupId);
    others.removeAll(r.userId);
    // Marking the group deleted and closing its memberships belong together; a failure between
    // them must not leave active members in a deleted group.
    Transaction tx(m_db);
    m_db.run(QStringLiteral("UPDATE chat_groups SET deleted = 1 WHERE id = ?"), {groupId});
    m_db.run(QStringLiteral("UPDATE group_members SET active = 0, left_ms = ? WHERE group_id = ?"),
             {Users::nowMs(), groupId});
    tx.commit();
    tellClosed(g, r.userId, others, QStringLiteral("该群聊已解散"), QStringLiteral("dismissGroup"));
    return ApiReply::ok(QJsonValue(), QStringLiteral("解散成功"));
}

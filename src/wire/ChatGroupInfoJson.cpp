/*
 * Turns one chat group from the server's JSON into typed records and back.
 * ChatGroupInfoJson::fromJson() takes the three nested objects and hands each to its own record's
 * fromJson(), which builds its own reader and copies the members over. The nested objects must be
 * there, but the members inside them may be missing. The toJson() methods run the other way under
 * the same key names, so a member added to a record has to be added to both directions. Nothing is
 * shared between calls.
 */
#include "wire/ChatGroupInfoJson.h"

#include "wire/WireReader.h"

namespace quorix::wire {

// Each member is read with a default, so an empty object is accepted. It gives zero numbers, empty
// texts and showOptionFlag true.
GroupUserJson GroupUserJson::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "GroupUserJson");
    GroupUserJson g;
    g.chatStatus = r.integer("chatStatus", 0);
    g.createTime = r.string("createTime", QString());
    g.createUser = r.integer("createUser", 0);
    g.delFlag = r.integer("delFlag", 0);
    g.groupId = r.string("groupId", QString());
    g.hiddenFlag = r.integer("hiddenFlag", 0);
    g.id = r.integer("id", 0);
    g.memberType = r.integer("memberType", 0);
    g.readTime = r.string("readTime", QString());
    g.saveFlag = r.integer("saveFlag", 0);
    // The default passed here decides the result, because the assignment overwrites the
    // initializer in the struct. Keep the two equal when changing either.
    g.showOptionFlag = r.boolean("showOptionFlag", true);
    g.topFlag = r.integer("topFlag", 0);
    // A missing count reads as 0, which conversationRow() turns into the text "0".
    g.unReadNum = r.integer("unReadNum", 0);
    g.userId = r.integer("userId", 0);
    return g;
}

QJsonObject GroupUserJson::toJson() const
{
    // Writes the full set of keys, defaults included. A record read from {} therefore comes out
    // with "showOptionFlag": true, zeros and empty strings, not as {} again.
    return QJsonObject{{"chatStatus", chatStatus},
                       {"createTime", createTime},
                       {"createUser", createUser},
                       {"delFlag", delFlag},
                       {"groupId", groupId},
                       {"hiddenFlag", hiddenFlag},
                       {"id", id},
                       {"memberType", memberType},
                       {"readTime", readTime},
                       {"saveFlag", saveFlag},
                       {"showOptionFlag", showOptionFlag},
                       {"topFlag", topFlag},
                       {"unReadNum", unReadNum},
                       {"userId", userId}};
}

// The group's own data, the same for its members. groupId and createUser also exist in
// GroupUserJson; conversationRow() takes the id from here but the creator from the membership.
ImGroupJson ImGroupJson::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "ImGroupJson");
    ImGroupJson g;
    g.canAddFriendFlag = r.integer("canAddFriendFlag", 0);
    g.createTime = r.string("createTime", QString());
    g.createUser = r.integer("createUser", 0);
    g.delFlag = r.integer("delFlag", 0);
    g.friendUserId = r.integer("friendUserId", 0);
    g.groupId = r.string("groupId", QString());
    g.groupName = r.string("groupName", QString());
    // Zero is the unrestricted state, so a reply without this member leaves the group open for
    // sending.
    g.groupStatus = r.integer("groupStatus", 0);
    g.groupType = r.integer("groupType", 0);
    g.maxMemberCount = r.integer("maxMemberCount", 0);
    g.showNoticeFlag = r.integer("showNoticeFlag", 0);
    g.memberCounts = r.integer("memberCounts", 0);
    g.groupAvatar = r.string("groupAvatar", QString());
    return g;
}

QJsonObject ImGroupJson::toJson() const
{
    return QJsonObject{{"canAddFriendFlag", canAddFriendFlag},
                       {"createTime", createTime},
                       {"createUser", createUser},
                       {"delFlag", delFlag},
                       {"friendUserId", friendUserId},
                       {"groupId", groupId},
                       {"groupName", groupName},
                       {"groupStatus", groupStatus},
                       {"groupType", groupType},
                       {"maxMemberCount", maxMemberCount},
                       {"showNoticeFlag", showNoticeFlag},
                       {"memberCounts", memberCounts},
                       {"groupAvatar", groupAvatar}};
}

// Reads the summary that conversationRow() shows as the last message. createTime stays text here
// and is converted only there.
ImGroupMessageRef ImGroupMessageRef::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "ImGroupMessageRef");
    ImGroupMessageRef m;
    m.createTime = r.string("createTime", QString());
    m.delFlag = r.integer("delFlag", 0);
    m.lastMsgContent = r.string("lastMsgContent", QString());
    // This default is true, unlike the numeric flags around it. conversationRow() does not use it:
    // it passes msgFromUserId and the owner to senderLabel() instead.
    m.meFlag = r.boolean("meFlag", true);
    m.msgContentType = r.integer("msgContentType", 0);
    m.msgFromPlat = r.integer("msgFromPlat", 0);
    m.msgFromUserId = r.integer("msgFromUserId", 0);
    m.msgGroupId = r.string("msgGroupId", QString());
    m.msgId = r.string("msgId", QString());
    m.msgSearchWords = r.string("msgSearchWords", QString());
    m.msgType = r.integer("msgType", 0);
    m.revertFlag = r.boolean("revertFlag", true);
    m.userName = r.string("userName", QString());
    return m;
}

QJsonObject ImGroupMessageRef::toJson() const
{
    return QJsonObject{{"createTime", createTime},
                       {"delFlag", delFlag},
                       {"lastMsgContent", lastMsgContent},
                       {"meFlag", meFlag},
                       {"msgContentType", msgContentType},
                       {"msgFromPlat", msgFromPlat},
                       {"msgFromUserId", msgFromUserId},
                       {"msgGroupId", msgGroupId},
                       {"msgId", msgId},
                       {"msgSearchWords", msgSearchWords},
                       {"msgType", msgType},
                       {"revertFlag", revertFlag},
                       {"userName", userName}};
}

// Fills a local record and returns it only when the three parts have been read, so a failure in a
// later part never leaves the caller with a half-filled one.
ChatGroupInfoJson ChatGroupInfoJson::fromJson(const QJsonObject &json)
{
    const WireReader r(json, "ChatGroupInfoJson");
    ChatGroupInfoJson info;
    // The one-argument object() makes the part required. An empty object still passes and yields a
    // record of defaults, with an empty groupId.
    info.groupUser = GroupUserJson::fromJson(r.object("groupUser"));
    info.imGroup = ImGroupJson::fromJson(r.object("imGroup"));
    info.imGroupMessageRef = ImGroupMessageRef::fromJson(r.object("imGroupMessageRef"));
    return info;
}

QJsonObject ChatGroupInfoJson::toJson() const
{
    return QJsonObject{{"groupUser", groupUser.toJson()},
                       {"imGroup", imGroup.toJson()},
                       {"imGroupMessageRef", imGroupMessageRef.toJson()}};
}

} // namespace quorix::wire

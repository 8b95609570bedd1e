/*
 * Converts wire records into the store's models, field by field, without saving anything. The
 * caller passes the signed-in user's id as owner to the conversions that file a record under a
 * key, and that one id goes into both the record and its key. The contact conversions take no
 * owner and set no key.
 */
#include "wire/RecordConverters.h"

#include "core/TimeFormat.h"
#include "store/records/ChatCodes.h"
#include "store/records/JsonValues.h"
#include "store/records/RecordKeys.h"
#include "wire/ChatGroupInfoJson.h"
#include "wire/FriendWire.h"
#include "wire/HistoryMessageJson.h"
#include "wire/PushRecords.h"
#include "wire/SendMsgParam.h"

namespace quorix::wire {

// Joins the three parts of the reply into one row: name, type and avatar from the group, the
// preview from the last message, and pin, mute and unread count from the membership.
store::MsgListModel conversationRow(const ChatGroupInfoJson &info, qint64 owner)
{
    const ImGroupJson &group = info.imGroup;
    const ImGroupMessageRef &last = info.imGroupMessageRef;
    store::MsgListModel row;
    row.groupId = group.groupId;
    row.groupName = group.groupName;
    row.groupType = group.groupType;
    row.memberCounts = group.memberCounts;
    row.groupAvatar = group.groupAvatar;
    row.lastMsgContent = last.lastMsgContent;
    row.lastMsgUserName = store::senderLabel(last.msgFromUserId, owner, last.userName);
    row.lastMsgTime = TimeFormat::stringToTimestampMs(last.createTime);
    row.unReadNum = QString::number(info.groupUser.unReadNum);
    row.ownerId = owner;
    // Only 1 counts for the pin and the mute, so a topFlag of 2 is not pinned. The group status
    // below differs: a value other than 0 sets it.
    row.isPinned = info.groupUser.topFlag == 1;
    row.isMuted = info.groupUser.chatStatus == 1;
    row.createUser = info.groupUser.createUser;
    row.chatGroupStatus = group.groupStatus != 0;
    // Group "g5" for owner 7 is filed as "g5_7", so two users of one cache keep separate rows.
    row.msgListKey = store::RecordKeys::conversation(group.groupId, owner);
    return row;
}

// Converts a message in SendMsgParam form, which brings its group's details and a ready timestamp
// with it.
store::ChatMsgModel cachedMessage(const SendMsgParam &p, qint64 owner)
{
    store::ChatMsgModel msg;
    msg.msgId = p.id;
    msg.groupId = p.chatGroupId;
    // The sender goes here, while userId further down holds the owner of the cached copy. Swapping
    // them would attribute the message to the wrong user.
    msg.sendMsgUserId = p.userId;
    msg.userName = p.userName;
    msg.userAvatar = p.userAvatar;
    msg.mobile = p.mobile;
    msg.messageType = p.messageType;
    msg.contentType = p.contentType;
    msg.content = store::boxValueFromJson(p.content);
    msg.timestamp = p.timestamp;
    msg.platFrom = p.platFrom;
    msg.groupType = p.groupType;
    msg.memberCounts = p.memberCounts;
    msg.groupName = p.groupName;
    msg.groupAvatar = p.groupAvatar;
    msg.userId = owner;
    // Where the time line goes is the message list's decision, not the sender's.
    msg.showTimeFlag = false;
    msg.msgKey = store::RecordKeys::message(p.id, owner);
    return msg;
}

// A history message carries no group data, so those fields come from the conversation row, which
// must be the row of the group the history was requested for.
store::ChatMsgModel cachedMessage(const HistoryMessageJson &h, const store::MsgListModel &group, qint64 owner)
{
    store::ChatMsgModel msg;
    msg.msgId = h.id;
    msg.groupId = group.groupId;
    msg.groupName = group.groupName;
    msg.groupType = group.groupType;
    msg.memberCounts = group.memberCounts;
    msg.groupAvatar = group.groupAvatar;
    msg.sendMsgUserId = h.userId;
    msg.userName = h.userName;
    msg.userAvatar = h.userAvatar;
    msg.mobile = h.mobile;
    msg.messageType = h.messageType;
    msg.contentType = h.contentType;
    msg.content = store::boxValueFromJson(h.content);
    msg.platFrom = h.platFrom;
    // History gives the time as text, unlike SendMsgParam, so it is converted here.
    msg.timestamp = TimeFormat::stringToTimestampMs(h.createTime);
    msg.userId = owner;
    msg.showTimeFlag = false;
    // Built in the same way as for a SendMsgParam message, so the same id and owner give the same
    // key from either source.
    msg.msgKey = store::RecordKeys::message(h.id, owner);
    return msg;
}

// The remark is used only when friendName still equals realName. With both "Ann" and the tag
// "Annie" the result is "Annie"; with friendName "Al" it stays "Al", and an empty tag changes
// nothing. The letter is passed in because the friend's record does not hold it.
store::ContactsModel listedContact(const FriendsItemJson &item, const QString &firstLetter)
{
    store::ContactsModel contact;
    contact.chatNumber = item.chatNumber;
    contact.mobile = item.friendMobile;
    // The remark replaces the name the relation carries.
    contact.friendName =
        item.friendName == item.realName && !item.friendTag.isEmpty() ? item.friendTag : item.friendName;
    contact.updateTime = item.updateTime;
    contact.firstLetter = firstLetter;
    contact.friendId = item.friendId;
    contact.avatar = item.headImg;
    contact.isFriend = true;
    contact.userName = item.userName;
    contact.realName = item.realName;
    contact.id = item.id;
    contact.banDel = item.banDel;
    contact.systemUser = item.systemUser;
    return contact;
}

// Leaves friendName, firstLetter, updateTime, banDel and systemUser at the model's defaults, as a
// search result does not carry them.
store::ContactsModel foundContact(const NewFriendJson &user)
{
    store::ContactsModel contact;
    contact.avatar = user.avatar;
    contact.chatNumber = user.chatNumber;
    contact.mobile = user.mobile;
    contact.isFriend = user.isFriend;
    contact.realName = user.realName;
    contact.remark = user.remark;
    contact.signature = user.signature;
    contact.userName = user.userName;
    contact.friendId = user.id;
    // A search result has no relation id, so the user's id fills both fields. In listedContact()
    // id is the relation's id instead, so compare users by friendId.
    contact.id = user.id;
    return contact;
}

// The notice's times arrive already as numbers, with a missing update time filled in by
// NoticePushJson, so they are copied unchanged.
store::SystemNoticeModel cachedNotice(const NoticePushJson &n, qint64 owner)
{
    store::SystemNoticeModel notice;
    notice.noticeId = n.noticeId;
    notice.noticeType = n.noticeType;
    notice.noticeTitle = n.noticeTitle;
    notice.noticeContent = n.noticeContent;
    notice.createTime = n.createTime;
    notice.updateTime = n.updateTime;
    notice.ownerId = owner;
    notice.noticeKey = store::RecordKeys::notice(n.noticeId, owner);
    return notice;
}

} // namespace quorix::wire

// From the wire records to the cache's records: each pair has its one converter here, and every
// caller uses it, so a field the server adds or renames is mapped once. The converters only
// map; what the cache merges into a record it already holds stays the cache's decision.
#pragma once

#include "store/records/ChatMsgModel.h"
#include "store/records/ContactsModel.h"
#include "store/records/MsgListModel.h"
#include "store/records/SystemNoticeModel.h"

namespace quorix::wire {

struct ChatGroupInfoJson;
struct FriendsItemJson;
struct HistoryMessageJson;
struct NewFriendJson;
struct NoticePushJson;
struct SendMsgParam;

// The owner's conversation row of a group as the server describes it: the group, the owner's
// membership (pinned, muted, unread count) and the summary of the last message. Throws
// std::invalid_argument when the last message's time is not a time.
store::MsgListModel conversationRow(const ChatGroupInfoJson &info, qint64 owner);

// A message of the WebSocket (pushed, or this client's own) as the owner caches it.
store::ChatMsgModel cachedMessage(const SendMsgParam &message, qint64 owner);
// A message of a history page of `group` (whose row gives the group fields). Throws
// std::invalid_argument when its time is not a time.
store::ChatMsgModel cachedMessage(const HistoryMessageJson &message, const store::MsgListModel &group, qint64 owner);

// A friend of the friend list, filed under the letter the list gives it. The owner is the
// cache's to set.
store::ContactsModel listedContact(const FriendsItemJson &item, const QString &firstLetter);
// A user found by search. The owner is the cache's to set.
store::ContactsModel foundContact(const NewFriendJson &user);

// A pushed system notice as the owner caches it.
store::SystemNoticeModel cachedNotice(const NoticePushJson &notice, qint64 owner);

} // namespace quorix::wire

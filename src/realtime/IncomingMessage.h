// How a message that reaches this client (pushed, or fetched by the catch-up) is taken: the
// preview its conversation row shows, and the merge context the cache stores it with — read
// when the user is looking at its conversation, the own messages labelled "我".
#pragma once

#include "store/local/MergeContext.h"
#include "store/records/ChatMsgModel.h"

namespace quorix {

class ChatFocus;

// The one-line preview of a message: "[图片]" for a picture, else the body's text.
QString messagePreview(const store::ChatMsgModel &msg);

// The title of the notices' conversation row ("公告通知").
QString noticeConversationTitle();

// me is the signed-in user's id.
store::MessageMerge mergeForIncoming(const store::ChatMsgModel &msg, qint64 me, const ChatFocus &focus);

} // namespace quorix

/*
 * Works out, without writing to the cache itself, what accompanies a received message into it:
 * mergeForIncoming() combines read state, preview and sender label into the context PushHandler
 * passes to updateChatMsg().
 */
#include "realtime/IncomingMessage.h"

#include "core/ChatFocus.h"
#include "i18n/LocalizationHelper.h"
#include "store/records/ChatCodes.h"

namespace quorix {

QString messagePreview(const store::ChatMsgModel &msg)
{
    if (msg.contentType == store::ImageContent)
        return QStringLiteral("[图片]");
    return msg.content.member(u"text").toString();
}

QString noticeConversationTitle()
{
    return LocalizationHelper::texts().notification();
}

store::MessageMerge mergeForIncoming(const store::ChatMsgModel &msg, qint64 me, const ChatFocus &focus)
{
    const bool fromMe = msg.sendMsgUserId == me;
    store::MessageMerge merge;
    // What the user wrote is read, also when it was written on another device.
    merge.read = fromMe || focus.isViewing(msg.groupId);
    merge.preview = messagePreview(msg);
    // For a message from anyone else, senderLabel stays as MessageMerge initialises it.
    if (fromMe)
        merge.senderLabel = store::OwnSenderLabel;
    return merge;
}

} // namespace quorix

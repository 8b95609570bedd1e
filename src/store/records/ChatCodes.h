#pragma once
// The code tables the chat records carry: what a message is (a system line or a user's
// message), what its body holds, and what kind of conversation it belongs to. The numbers
// are the server's and the cache's; they never change.

#include <QString>

namespace quorix::store {

// ChatMsgModel.messageType
enum MessageType : qint64 {
    SystemLine = 0,
    UserMessage = 1,
};

// ChatMsgModel.contentType
enum ContentType : qint64 {
    TextContent = 1,
    ImageContent = 2,
    AudioCallContent = 3,
    VideoCallContent = 4,
    RedEnvelopeContent = 7,
    TransferContent = 13,
};

// MsgListModel.groupType and ChatMsgModel.groupType
enum GroupType : qint64 {
    SingleChat = 0,
    GroupChat = 1,
    NoticeChat = 3,
};

inline bool isCallContent(qint64 contentType) {
    return contentType == AudioCallContent || contentType == VideoCallContent;
}

// The group id of the one conversation that holds the system notices.
inline const QString NoticeGroupId = QStringLiteral("SystemNotice");

// MsgListModel.lastMsgUserName when the owner sent the last message (a stored value: rows keep it).
inline const QString OwnSenderLabel = QStringLiteral("我");

// The stored sender label of a conversation's last message, as the server names its sender.
inline QString senderLabel(qint64 senderId, qint64 owner, const QString &senderName) {
    return senderId != 0 && senderId == owner ? OwnSenderLabel : senderName;
}

} // namespace quorix::store

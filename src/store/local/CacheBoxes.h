#pragma once
// The boxes of the cache, in the order they are opened at start-up.

#include "store/Box.h"

#include <QString>

namespace quorix::store {

inline const QString kMsgListBox = QStringLiteral("msgListBox");
inline const QString kChatMsgBox = QStringLiteral("chatMsgBox");
inline const QString kContactsBox = QStringLiteral("contactsBox");
inline const QString kCallRecordBox = QStringLiteral("callRecordBox");
inline const QString kMsgImgBox = QStringLiteral("msgImgModel");
inline const QString kMomentBox = QStringLiteral("momentModel");
inline const QString kSystemNoticeBox = QStringLiteral("systemNoticeModel");

struct CacheBoxes {
    Box *msgList = nullptr;
    Box *chatMsg = nullptr;
    Box *contacts = nullptr;
    Box *callRecord = nullptr;
    Box *msgImg = nullptr;
    Box *moment = nullptr;
    Box *systemNotice = nullptr;
};

// The key of a sent red envelope or transfer: the body's "tradeRecord"."tradeCode" as text
// (servers send it as a string or a number). Empty when the body has none.
QString tradeCodeOf(const BoxValue &content);
// The same from the body's "tradeRecord" entry alone.
QString tradeCodeOfRecord(const BoxValue &tradeRecord);

} // namespace quorix::store

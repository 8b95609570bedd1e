/*
 * Builds a filled chat message record from a few arguments and derives the remaining fields from
 * them, so equal arguments give equal records.
 */
#pragma once
// Small builders of cache records for tests.

#include "store/records/Records.h"

namespace quorix::store::testing {

inline std::shared_ptr<ChatMsgModel> chatMsg(const QString &id, const QString &groupId, qint64 owner,
                                             qint64 sender, qint64 contentType = 1,
                                             const QString &text = QStringLiteral("hi")) {
    auto m = std::make_shared<ChatMsgModel>();
    m->msgId = id;
    m->groupId = groupId;
    m->sendMsgUserId = sender;
    m->userName = QStringLiteral("user%1").arg(sender);
    m->userAvatar = QStringLiteral("a%1.png").arg(sender);
    m->messageType = 1;
    m->contentType = contentType;
    BoxMap body{{BoxValue("text"), BoxValue(text)}};
    // Type 2 carries an image path made from the id, next to the text.
    if (contentType == 2)
        body.emplace_back(BoxValue("fullPath"), BoxValue(QStringLiteral("https://img/%1.png").arg(id)));
    m->content = BoxValue::fromMap(body);
    m->userId = owner;
    // Expects a numeric id: "5" gives 1765000000005, so higher ids are later. Other text counts as
    // 0.
    m->timestamp = 1765000000000 + id.toLongLong();
    m->groupType = 1;
    m->memberCounts = 3;
    m->groupName = QStringLiteral("group ") + groupId;
    m->groupAvatar = QStringLiteral("g.png");
    // Id and owner joined, as in "10_7" for message 10 of owner 7.
    m->msgKey = id + QLatin1Char('_') + QString::number(owner);
    return m;
}

} // namespace quorix::store::testing

#pragma once
// ChatMsgModel: one chat message as cached for one owner. Stored with type id 2; the field indexes are part
// of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class ChatMsgModel final : public BoxObject {
public:
    static constexpr int kTypeId = 2;

    QString msgId;
    QString groupId;
    qint64 sendMsgUserId = 0;
    QString userName;
    QString userAvatar;
    qint64 messageType = 0;
    qint64 contentType = 0;
    BoxValue content;
    qint64 userId = 0;
    qint64 timestamp = 0;
    qint64 platFrom = 0;
    qint64 groupType = 0;
    qint64 memberCounts = 0;
    QString groupName;
    QString groupAvatar;
    QString mobile;
    bool showTimeFlag = false;
    QString msgKey;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<ChatMsgModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();

    // The JSON form handed to other parts: one entry per field, under the field's name.
    QJsonObject toJson() const;
};

} // namespace quorix::store

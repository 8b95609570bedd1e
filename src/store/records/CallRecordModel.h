#pragma once
// CallRecordModel: one audio or video call message as seen by its owner. Stored with type id 4; the field
// indexes are part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class CallRecordModel final : public BoxObject {
public:
    static constexpr int kTypeId = 4;

    QString msgId;
    qint64 callType = 0;
    qint64 callStatus = 0;
    BoxValue duration;
    qint64 timestamp = 0;
    qint64 ownerId = 0;
    QString groupId;
    bool isOutgoing = false;
    QString peerName;
    QString peerAvatar;
    QString recordKey;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<CallRecordModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();
};

} // namespace quorix::store

#pragma once
// MsgImgModel: one image sent or received in a chat, for the chat's image viewer. Stored with type id 5; the
// field indexes are part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class MsgImgModel final : public BoxObject {
public:
    static constexpr int kTypeId = 5;

    QString groupId;
    QString msgKey;
    qint64 ownerId = 0;
    QString fullPath;
    qint64 timestamp = 0;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<MsgImgModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();
};

} // namespace quorix::store

#pragma once
// ContactsModel: one contact of an owner: a friend, or a user the owner looked up. Stored with type id 3; the
// field indexes are part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class ContactsModel final : public BoxObject {
public:
    static constexpr int kTypeId = 3;

    QString chatNumber;
    QString mobile;
    QString friendName;
    QString updateTime;
    QString firstLetter;
    QString remark;
    QString signature;
    QString chatGroupId;
    qint64 friendId = 0;
    qint64 ownerId = 0;
    QString avatar;
    bool isFriend = false;
    QString userName;
    QString realName;
    qint64 id = 0;
    qint64 banDel = 0;
    qint64 systemUser = 0;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<ContactsModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();

    // Not stored: marks the first row of each letter group in the contacts list.
    bool showLetterHeader = false;
};

} // namespace quorix::store

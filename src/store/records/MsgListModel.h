#pragma once
// MsgListModel: one row of the conversation list, per owner and chat group. Stored with type id 1; the field
// indexes are part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class MsgListModel final : public BoxObject {
public:
    static constexpr int kTypeId = 1;

    QString groupId;
    QString lastMsgContent;
    QString lastMsgUserName;
    QString groupName;
    qint64 groupType = 0;
    qint64 memberCounts = 0;
    QString groupAvatar;
    qint64 lastMsgTime = 0;
    QString unReadNum;
    qint64 ownerId = 0;
    bool isPinned = false;
    bool isMuted = false;
    qint64 createUser = 0;
    bool chatGroupStatus = false;
    QString msgListKey;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<MsgListModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();
};

} // namespace quorix::store

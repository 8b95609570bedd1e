#pragma once
// SystemNoticeModel: one system notice received while signed in. Stored with type id 9; the field indexes are
// part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class SystemNoticeModel final : public BoxObject {
public:
    static constexpr int kTypeId = 9;

    qint64 noticeId = 0;
    qint64 noticeType = 0;
    QString noticeTitle;
    QString noticeContent;
    qint64 updateTime = 0;
    qint64 createTime = 0;
    qint64 ownerId = 0;
    QString noticeKey;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<SystemNoticeModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();
};

} // namespace quorix::store

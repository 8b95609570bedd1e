#pragma once
// CommentJsonModel: one comment on a moment; stored only inside a moment. Stored with type id 8; the field
// indexes are part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class CommentJsonModel final : public BoxObject {
public:
    static constexpr int kTypeId = 8;

    qint64 commentId = 0;
    qint64 friendCircleId = 0;
    QString content;
    qint64 commentUserId = 0;
    QString commentUserName;
    qint64 replyUserId = 0;
    QString replyUserName;
    qint64 createTime = 0;
    qint64 delFlag = 0;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<CommentJsonModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();

    static std::shared_ptr<CommentJsonModel> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace quorix::store

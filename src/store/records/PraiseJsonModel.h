#pragma once
// PraiseJsonModel: one like of a moment; stored only inside a moment. Stored with type id 7; the field
// indexes are part of the file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class PraiseJsonModel final : public BoxObject {
public:
    static constexpr int kTypeId = 7;

    qint64 userId = 0;
    QString userName;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<PraiseJsonModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();

    static std::shared_ptr<PraiseJsonModel> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace quorix::store

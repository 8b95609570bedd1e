#pragma once
// MomentModel: one moment in an owner's cached feed. Stored with type id 6; the field indexes are part of the
// file format.

#include "store/BoxObject.h"
#include "store/RecordCodec.h"

#include "CommentJsonModel.h"
#include "PraiseJsonModel.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace quorix::store {

class MomentModel final : public BoxObject {
public:
    static constexpr int kTypeId = 6;

    qint64 circleId = 0;
    qint64 userId = 0;
    QString content;
    QStringList fileList;
    qint64 releaseType = 0;
    QList<std::shared_ptr<PraiseJsonModel>> praise;
    QList<std::shared_ptr<CommentJsonModel>> comment;
    QString createTime;
    QString updateTime;
    qint64 publicStatus = 0;
    qint64 delFlag = 0;
    QString userName;
    QString createTimeStr;
    QString userHeadImg;
    bool isPraise = false;
    QString circleKey;
    qint64 belongId = 0;

    bool equals(const BoxObject &other) const override;
    RecordFields toFields() const;
    static std::shared_ptr<MomentModel> fromFields(const FieldTable &fields);
    static RecordCodec codec();

    // From the server's moment object. "fileList", "praise" and "comment" are texts holding
    // JSON arrays. Throws BoxError when a required entry is missing or of the wrong type.
    static std::shared_ptr<MomentModel> fromJson(const QJsonObject &json);
};

} // namespace quorix::store

/*
 * Stores a moment with its likes and comments as one record, and compares moments including these
 * nested records. toFields puts the praise and comment elements as records into lists at indexes 5
 * and 6; fromFields casts them back to their classes, or builds them from JSON maps by way of
 * boxValueToJson and fromJson. An error in one element makes the whole moment unreadable, since
 * the BoxError is not caught here.
 */
#include "MomentModel.h"

#include "FieldReader.h"
#include "JsonValues.h"

namespace quorix::store {

bool MomentModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const MomentModel *>(&other);
    if (!o)
        return false;
    if (!(circleId == o->circleId))
        return false;
    if (!(userId == o->userId))
        return false;
    if (!(content == o->content))
        return false;
    if (!(fileList == o->fileList))
        return false;
    if (!(releaseType == o->releaseType))
        return false;
    if (praise.size() != o->praise.size())
        return false;
    // The elements are compared through their own equals, because == on the lists would compare
    // the shared pointers and find two loaded copies of one moment different. The size check above
    // keeps o->praise[i] in range. Order matters: the same likes in another order are unequal. The
    // pointers are followed without a test, so the lists must hold no null.
    for (qsizetype i = 0; i < praise.size(); ++i)
        if (!praise[i]->equals(*o->praise[i]))
            return false;
    if (comment.size() != o->comment.size())
        return false;
    for (qsizetype i = 0; i < comment.size(); ++i)
        if (!comment[i]->equals(*o->comment[i]))
            return false;
    if (!(createTime == o->createTime))
        return false;
    if (!(updateTime == o->updateTime))
        return false;
    if (!(publicStatus == o->publicStatus))
        return false;
    if (!(delFlag == o->delFlag))
        return false;
    if (!(userName == o->userName))
        return false;
    if (!(createTimeStr == o->createTimeStr))
        return false;
    if (!(userHeadImg == o->userHeadImg))
        return false;
    if (!(isPraise == o->isPraise))
        return false;
    if (!(circleKey == o->circleKey))
        return false;
    if (!(belongId == o->belongId))
        return false;
    return true;
}

RecordFields MomentModel::toFields() const {
    RecordFields f;
    f.reserve(17);
    f.emplace_back(0, circleId);
    f.emplace_back(1, userId);
    f.emplace_back(2, content);
    // Written as a value of the string list kind; FieldReader::stringList accepts this as well as
    // a general list of strings.
    f.emplace_back(3, BoxValue(fileList));
    f.emplace_back(4, releaseType);
    {
        BoxList items;
        // Each element is passed as a pointer to the base class, so the list holds records and not
        // field values. The pointer is shared and the element itself is not copied at this step.
        // An empty list still gets its entry, as fromFields requires one at this index.
        for (const auto &item : praise)
            items.emplace_back(std::shared_ptr<BoxObject>(item));
        f.emplace_back(5, BoxValue::fromList(std::move(items)));
    }
    {
        BoxList items;
        for (const auto &item : comment)
            items.emplace_back(std::shared_ptr<BoxObject>(item));
        f.emplace_back(6, BoxValue::fromList(std::move(items)));
    }
    f.emplace_back(7, createTime);
    f.emplace_back(8, updateTime);
    f.emplace_back(9, publicStatus);
    f.emplace_back(10, delFlag);
    f.emplace_back(11, userName);
    f.emplace_back(12, createTimeStr);
    f.emplace_back(13, userHeadImg);
    f.emplace_back(14, isPraise);
    f.emplace_back(15, circleKey);
    f.emplace_back(16, belongId);
    return f;
}

// Reads in index order and stops at the first field that fails, so a bad praise element is
// reported before a missing createTime. The lists need their own handling because
// FieldReader::list checks only that the field is a list, not what its elements are.
std::shared_ptr<MomentModel> MomentModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "MomentModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<MomentModel> m(new MomentModel);
    m->circleId = r.integer(0, "circleId");
    m->userId = r.integer(1, "userId");
    m->content = r.string(2, "content");
    m->fileList = r.stringList(3, "fileList");
    m->releaseType = r.integer(4, "releaseType");
    // The cast gives null for an element that is not a PraiseJsonModel, and only then is the map
    // form tried. For a list of one record and one map, the first is appended as the same shared
    // object and the second is built anew, in the same order. Any other element, null included,
    // ends in fail.
    for (const BoxValue &item : r.list(5, "praise")) {
        // Records as written, or their JSON maps as an older writer may have left them.
        if (auto record = std::dynamic_pointer_cast<PraiseJsonModel>(item.toRecord()))
            m->praise.append(record);
        else if (item.isMap())
            m->praise.append(PraiseJsonModel::fromJson(boxValueToJson(item).toObject()));
        else
            r.fail(5, "praise", "holds an element that is not a PraiseJsonModel");
    }
    // Works as for praise, with CommentJsonModel. Skipping an unknown element instead of failing
    // would drop it for good the next time the moment is written.
    for (const BoxValue &item : r.list(6, "comment")) {
        // Records as written, or their JSON maps as an older writer may have left them.
        if (auto record = std::dynamic_pointer_cast<CommentJsonModel>(item.toRecord()))
            m->comment.append(record);
        else if (item.isMap())
            m->comment.append(CommentJsonModel::fromJson(boxValueToJson(item).toObject()));
        else
            r.fail(6, "comment", "holds an element that is not a CommentJsonModel");
    }
    m->createTime = r.string(7, "createTime");
    m->updateTime = r.string(8, "updateTime");
    m->publicStatus = r.integer(9, "publicStatus");
    m->delFlag = r.integer(10, "delFlag");
    m->userName = r.string(11, "userName");
    m->createTimeStr = r.string(12, "createTimeStr");
    m->userHeadImg = r.string(13, "userHeadImg");
    // A stored flag of its own, not derived from the praise list; code that changes one has to see
    // to the other.
    m->isPraise = r.boolean(14, "isPraise");
    m->circleKey = r.string(15, "circleKey");
    m->belongId = r.integer(16, "belongId");
    return m;
}

RecordCodec MomentModel::codec() {
    // The praise and comment elements are records with their own type ids, so writing a moment
    // also depends on the codecs of those two classes.
    return makeRecordCodec<MomentModel>(
        kTypeId, [](const MomentModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, true);
}

} // namespace quorix::store

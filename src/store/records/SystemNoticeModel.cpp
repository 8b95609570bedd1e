/*
 * Converts a system notice to numbered fields and back, and compares two notices by value.
 * toFields and fromFields are inverses over the numbers 0 to 7, and codec joins them with a schema
 * naming the kind of each field. Those lists and equals cover the same eight members and have to
 * change together.
 */
#include "SystemNoticeModel.h"

#include "FieldReader.h"

namespace quorix::store {

// A record of another type compares unequal, since the cast gives null. Any single differing
// member, ownerId and noticeKey included, makes two notices different.
bool SystemNoticeModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const SystemNoticeModel *>(&other);
    if (!o)
        return false;
    if (!(noticeId == o->noticeId))
        return false;
    if (!(noticeType == o->noticeType))
        return false;
    if (!(noticeTitle == o->noticeTitle))
        return false;
    if (!(noticeContent == o->noticeContent))
        return false;
    if (!(updateTime == o->updateTime))
        return false;
    if (!(createTime == o->createTime))
        return false;
    if (!(ownerId == o->ownerId))
        return false;
    if (!(noticeKey == o->noticeKey))
        return false;
    return true;
}

// updateTime comes before createTime in the numbering, 4 and then 5. Both are integers, so
// swapping them would pass every kind check and still exchange the two times in stored notices.
RecordFields SystemNoticeModel::toFields() const {
    RecordFields f;
    f.reserve(8);
    f.emplace_back(0, noticeId);
    f.emplace_back(1, noticeType);
    f.emplace_back(2, noticeTitle);
    f.emplace_back(3, noticeContent);
    f.emplace_back(4, updateTime);
    f.emplace_back(5, createTime);
    f.emplace_back(6, ownerId);
    f.emplace_back(7, noticeKey);
    return f;
}

// Reads by number, with the kinds the schema in codec lists; the names passed along repeat the
// member names.
std::shared_ptr<SystemNoticeModel> SystemNoticeModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "SystemNoticeModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<SystemNoticeModel> m(new SystemNoticeModel);
    m->noticeId = r.integer(0, "noticeId");
    m->noticeType = r.integer(1, "noticeType");
    m->noticeTitle = r.string(2, "noticeTitle");
    m->noticeContent = r.string(3, "noticeContent");
    m->updateTime = r.integer(4, "updateTime");
    m->createTime = r.integer(5, "createTime");
    m->ownerId = r.integer(6, "ownerId");
    m->noticeKey = r.string(7, "noticeKey");
    return m;
}

// The schema has to stay in step with fromFields: a field read there as integer but listed here as
// String would make the check and the read disagree.
RecordCodec SystemNoticeModel::codec() {
    RecordCodec codec = makeRecordCodec<SystemNoticeModel>(
        kTypeId, [](const SystemNoticeModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, false);
    // What fromFields requires, so that a box can check a stored record without building it.
    codec.schema = RecordSchema{"SystemNoticeModel",
                                {
                                    {0, "noticeId", FieldRule::Int},
                                    {1, "noticeType", FieldRule::Int},
                                    {2, "noticeTitle", FieldRule::String},
                                    {3, "noticeContent", FieldRule::String},
                                    {4, "updateTime", FieldRule::Int},
                                    {5, "createTime", FieldRule::Int},
                                    {6, "ownerId", FieldRule::Int},
                                    {7, "noticeKey", FieldRule::String},
                                }};
    return codec;
}

} // namespace quorix::store

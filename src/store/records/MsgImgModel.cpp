#include "MsgImgModel.h"

#include "FieldReader.h"

namespace quorix::store {

bool MsgImgModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const MsgImgModel *>(&other);
    if (!o)
        return false;
    if (!(groupId == o->groupId))
        return false;
    if (!(msgKey == o->msgKey))
        return false;
    if (!(ownerId == o->ownerId))
        return false;
    if (!(fullPath == o->fullPath))
        return false;
    if (!(timestamp == o->timestamp))
        return false;
    return true;
}

RecordFields MsgImgModel::toFields() const {
    RecordFields f;
    f.reserve(5);
    f.emplace_back(0, groupId);
    f.emplace_back(1, msgKey);
    f.emplace_back(2, ownerId);
    f.emplace_back(3, fullPath);
    f.emplace_back(4, timestamp);
    return f;
}

std::shared_ptr<MsgImgModel> MsgImgModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "MsgImgModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<MsgImgModel> m(new MsgImgModel);
    m->groupId = r.string(0, "groupId");
    m->msgKey = r.string(1, "msgKey");
    m->ownerId = r.integer(2, "ownerId");
    m->fullPath = r.string(3, "fullPath");
    m->timestamp = r.integer(4, "timestamp");
    return m;
}

RecordCodec MsgImgModel::codec() {
    RecordCodec codec = makeRecordCodec<MsgImgModel>(
        kTypeId, [](const MsgImgModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, true);
    // What fromFields requires, so that a box can check a stored record without building it.
    codec.schema = RecordSchema{"MsgImgModel",
                                {
                                    {0, "groupId", FieldRule::String},
                                    {1, "msgKey", FieldRule::String},
                                    {2, "ownerId", FieldRule::Int},
                                    {3, "fullPath", FieldRule::String},
                                    {4, "timestamp", FieldRule::Int},
                                }};
    return codec;
}

} // namespace quorix::store

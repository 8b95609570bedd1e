/*
 * Turns a call record into the numbered fields a box stores and back, and compares two records by
 * value. toFields and fromFields mirror each other over indexes 0 to 10, and codec bundles the two
 * with the type id and a schema naming the same indexes and kinds. These lists are kept by hand,
 * so a new field has to be added to each of them and to equals.
 */
#include "CallRecordModel.h"

#include "FieldReader.h"

namespace quorix::store {

// The pointer form of the cast gives null for an object of another type, so that compares unequal
// instead of throwing. A field left out here would let two records that differ only in it pass as
// equal.
bool CallRecordModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const CallRecordModel *>(&other);
    if (!o)
        return false;
    if (!(msgId == o->msgId))
        return false;
    if (!(callType == o->callType))
        return false;
    if (!(callStatus == o->callStatus))
        return false;
    if (!(duration == o->duration))
        return false;
    if (!(timestamp == o->timestamp))
        return false;
    if (!(ownerId == o->ownerId))
        return false;
    if (!(groupId == o->groupId))
        return false;
    if (!(isOutgoing == o->isOutgoing))
        return false;
    if (!(peerName == o->peerName))
        return false;
    if (!(peerAvatar == o->peerAvatar))
        return false;
    if (!(recordKey == o->recordKey))
        return false;
    return true;
}

// The index, not the position in the list, ties a value to its member. Swapping 4 and 5 would read
// stored owner ids back as timestamps, and no kind check would notice, since both are integers.
RecordFields CallRecordModel::toFields() const {
    RecordFields f;
    f.reserve(11);
    f.emplace_back(0, msgId);
    f.emplace_back(1, callType);
    f.emplace_back(2, callStatus);
    f.emplace_back(3, duration);
    f.emplace_back(4, timestamp);
    f.emplace_back(5, ownerId);
    f.emplace_back(6, groupId);
    f.emplace_back(7, isOutgoing);
    f.emplace_back(8, peerName);
    f.emplace_back(9, peerAvatar);
    f.emplace_back(10, recordKey);
    return f;
}

std::shared_ptr<CallRecordModel> CallRecordModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "CallRecordModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<CallRecordModel> m(new CallRecordModel);
    m->msgId = r.string(0, "msgId");
    m->callType = r.integer(1, "callType");
    m->callStatus = r.integer(2, "callStatus");
    // Taken as whatever kind was stored, matching FieldRule::Any in the schema; code using
    // duration must check its kind first.
    m->duration = r.any(3);
    m->timestamp = r.integer(4, "timestamp");
    m->ownerId = r.integer(5, "ownerId");
    m->groupId = r.string(6, "groupId");
    m->isOutgoing = r.boolean(7, "isOutgoing");
    m->peerName = r.string(8, "peerName");
    m->peerAvatar = r.string(9, "peerAvatar");
    m->recordKey = r.string(10, "recordKey");
    return m;
}

// A schema rule stricter than the matching read in fromFields would refuse records that can be
// read; a looser one would pass records that cannot.
RecordCodec CallRecordModel::codec() {
    RecordCodec codec = makeRecordCodec<CallRecordModel>(
        kTypeId, [](const CallRecordModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, true);
    // What fromFields requires, so that a box can check a stored record without building it.
    codec.schema = RecordSchema{"CallRecordModel",
                                {
                                    {0, "msgId", FieldRule::String},
                                    {1, "callType", FieldRule::Int},
                                    {2, "callStatus", FieldRule::Int},
                                    {3, "duration", FieldRule::Any},
                                    {4, "timestamp", FieldRule::Int},
                                    {5, "ownerId", FieldRule::Int},
                                    {6, "groupId", FieldRule::String},
                                    {7, "isOutgoing", FieldRule::Bool},
                                    {8, "peerName", FieldRule::String},
                                    {9, "peerAvatar", FieldRule::String},
                                    {10, "recordKey", FieldRule::String},
                                }};
    return codec;
}

} // namespace quorix::store

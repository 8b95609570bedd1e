/*
 * Turns a conversation-list row into numbered fields and back, and compares two rows by value. On
 * writing, toFields numbers the members 0 to 14; on reading, fromFields takes each one from the
 * same number. codec packs both directions together with a schema that repeats numbers, names and
 * kinds. The four lists have to agree: a member added to one also belongs in the other three.
 */
#include "MsgListModel.h"

#include "FieldReader.h"

namespace quorix::store {

// Compares by value, over the same fifteen members that toFields stores. The base reference may
// hold another record type; the cast then gives null and the answer is false, without an error.
bool MsgListModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const MsgListModel *>(&other);
    if (!o)
        return false;
    if (!(groupId == o->groupId))
        return false;
    if (!(lastMsgContent == o->lastMsgContent))
        return false;
    if (!(lastMsgUserName == o->lastMsgUserName))
        return false;
    if (!(groupName == o->groupName))
        return false;
    if (!(groupType == o->groupType))
        return false;
    if (!(memberCounts == o->memberCounts))
        return false;
    if (!(groupAvatar == o->groupAvatar))
        return false;
    if (!(lastMsgTime == o->lastMsgTime))
        return false;
    if (!(unReadNum == o->unReadNum))
        return false;
    if (!(ownerId == o->ownerId))
        return false;
    if (!(isPinned == o->isPinned))
        return false;
    if (!(isMuted == o->isMuted))
        return false;
    if (!(createUser == o->createUser))
        return false;
    if (!(chatGroupStatus == o->chatGroupStatus))
        return false;
    if (!(msgListKey == o->msgListKey))
        return false;
    return true;
}

// A field's number is what identifies it in stored data, so numbers stay fixed: a new member takes
// 15, and reusing or swapping old ones would make existing files read back wrongly.
RecordFields MsgListModel::toFields() const {
    RecordFields f;
    f.reserve(15);
    f.emplace_back(0, groupId);
    f.emplace_back(1, lastMsgContent);
    f.emplace_back(2, lastMsgUserName);
    f.emplace_back(3, groupName);
    f.emplace_back(4, groupType);
    f.emplace_back(5, memberCounts);
    f.emplace_back(6, groupAvatar);
    f.emplace_back(7, lastMsgTime);
    f.emplace_back(8, unReadNum);
    f.emplace_back(9, ownerId);
    f.emplace_back(10, isPinned);
    f.emplace_back(11, isMuted);
    f.emplace_back(12, createUser);
    f.emplace_back(13, chatGroupStatus);
    f.emplace_back(14, msgListKey);
    return f;
}

// The inverse of toFields. Each read names the kind it expects, and unReadNum is text here
// although it sits among integer counters; changing it to integer means changing the member, this
// read and the schema together.
std::shared_ptr<MsgListModel> MsgListModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "MsgListModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<MsgListModel> m(new MsgListModel);
    m->groupId = r.string(0, "groupId");
    m->lastMsgContent = r.string(1, "lastMsgContent");
    m->lastMsgUserName = r.string(2, "lastMsgUserName");
    m->groupName = r.string(3, "groupName");
    m->groupType = r.integer(4, "groupType");
    m->memberCounts = r.integer(5, "memberCounts");
    m->groupAvatar = r.string(6, "groupAvatar");
    m->lastMsgTime = r.integer(7, "lastMsgTime");
    m->unReadNum = r.string(8, "unReadNum");
    m->ownerId = r.integer(9, "ownerId");
    m->isPinned = r.boolean(10, "isPinned");
    m->isMuted = r.boolean(11, "isMuted");
    m->createUser = r.integer(12, "createUser");
    m->chatGroupStatus = r.boolean(13, "chatGroupStatus");
    m->msgListKey = r.string(14, "msgListKey");
    return m;
}

// The two lambdas adapt a member function and a static function to the callable form
// makeRecordCodec takes. The schema is set afterwards on the returned codec, and its kinds mirror
// the reader calls above: string gives String, integer gives Int, boolean gives Bool. If they
// drift apart, the check and the real read disagree about the same record.
RecordCodec MsgListModel::codec() {
    RecordCodec codec = makeRecordCodec<MsgListModel>(
        kTypeId, [](const MsgListModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, true);
    // What fromFields requires, so that a box can check a stored record without building it.
    codec.schema = RecordSchema{"MsgListModel",
                                {
                                    {0, "groupId", FieldRule::String},
                                    {1, "lastMsgContent", FieldRule::String},
                                    {2, "lastMsgUserName", FieldRule::String},
                                    {3, "groupName", FieldRule::String},
                                    {4, "groupType", FieldRule::Int},
                                    {5, "memberCounts", FieldRule::Int},
                                    {6, "groupAvatar", FieldRule::String},
                                    {7, "lastMsgTime", FieldRule::Int},
                                    {8, "unReadNum", FieldRule::String},
                                    {9, "ownerId", FieldRule::Int},
                                    {10, "isPinned", FieldRule::Bool},
                                    {11, "isMuted", FieldRule::Bool},
                                    {12, "createUser", FieldRule::Int},
                                    {13, "chatGroupStatus", FieldRule::Bool},
                                    {14, "msgListKey", FieldRule::String},
                                }};
    return codec;
}

} // namespace quorix::store

/*
 * Turns a chat message into numbered fields and back, and compares two messages by value. For
 * writing, the codec goes through toFields, which pairs each member with its index; for reading,
 * it passes the field table to fromFields, which checks the entries through FieldReader and throws
 * BoxError at the first one that is missing or of the wrong kind. The schema set in codec repeats
 * the same indexes and kinds, so a change to a field has to be made in equals, toFields,
 * fromFields and the schema together.
 */
#include "ChatMsgModel.h"

#include "FieldReader.h"

namespace quorix::store {

// Compares values, not identity, so two separately loaded copies of one message are equal. All
// stored fields count, showTimeFlag included.
bool ChatMsgModel::equals(const BoxObject &other) const {
    // The pointer form of the cast gives null for a record of another type, which then compares as
    // unequal; a cast to a reference would throw std::bad_cast instead.
    auto *o = dynamic_cast<const ChatMsgModel *>(&other);
    if (!o)
        return false;
    if (!(msgId == o->msgId))
        return false;
    if (!(groupId == o->groupId))
        return false;
    if (!(sendMsgUserId == o->sendMsgUserId))
        return false;
    if (!(userName == o->userName))
        return false;
    if (!(userAvatar == o->userAvatar))
        return false;
    if (!(messageType == o->messageType))
        return false;
    if (!(contentType == o->contentType))
        return false;
    if (!(content == o->content))
        return false;
    if (!(userId == o->userId))
        return false;
    if (!(timestamp == o->timestamp))
        return false;
    if (!(platFrom == o->platFrom))
        return false;
    if (!(groupType == o->groupType))
        return false;
    if (!(memberCounts == o->memberCounts))
        return false;
    if (!(groupName == o->groupName))
        return false;
    if (!(groupAvatar == o->groupAvatar))
        return false;
    if (!(mobile == o->mobile))
        return false;
    if (!(showTimeFlag == o->showTimeFlag))
        return false;
    if (!(msgKey == o->msgKey))
        return false;
    return true;
}

// The index, not the position in the list, is what fromFields looks up. Indexes must not be
// reassigned: if 3 and 4 were swapped here and in fromFields, an already stored record would load
// its avatar as the user name without an error, as both are strings.
RecordFields ChatMsgModel::toFields() const {
    RecordFields f;
    f.reserve(18);
    f.emplace_back(0, msgId);
    f.emplace_back(1, groupId);
    f.emplace_back(2, sendMsgUserId);
    f.emplace_back(3, userName);
    f.emplace_back(4, userAvatar);
    f.emplace_back(5, messageType);
    f.emplace_back(6, contentType);
    // Already a BoxValue, so it goes out in whatever kind it holds, null included.
    f.emplace_back(7, content);
    f.emplace_back(8, userId);
    f.emplace_back(9, timestamp);
    f.emplace_back(10, platFrom);
    f.emplace_back(11, groupType);
    f.emplace_back(12, memberCounts);
    f.emplace_back(13, groupName);
    f.emplace_back(14, groupAvatar);
    f.emplace_back(15, mobile);
    f.emplace_back(16, showTimeFlag);
    f.emplace_back(17, msgKey);
    return f;
}

// An exception from any reader leaves before the return and m frees the half-filled message, so
// the caller gets a complete record or none.
std::shared_ptr<ChatMsgModel> ChatMsgModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "ChatMsgModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<ChatMsgModel> m(new ChatMsgModel);
    m->msgId = r.string(0, "msgId");
    m->groupId = r.string(1, "groupId");
    m->sendMsgUserId = r.integer(2, "sendMsgUserId");
    m->userName = r.string(3, "userName");
    m->userAvatar = r.string(4, "userAvatar");
    m->messageType = r.integer(5, "messageType");
    m->contentType = r.integer(6, "contentType");
    // The one field read without a check: a missing or null entry does not throw here.
    m->content = r.any(7);
    m->userId = r.integer(8, "userId");
    m->timestamp = r.integer(9, "timestamp");
    m->platFrom = r.integer(10, "platFrom");
    m->groupType = r.integer(11, "groupType");
    m->memberCounts = r.integer(12, "memberCounts");
    m->groupName = r.string(13, "groupName");
    m->groupAvatar = r.string(14, "groupAvatar");
    m->mobile = r.string(15, "mobile");
    m->showTimeFlag = r.boolean(16, "showTimeFlag");
    m->msgKey = r.string(17, "msgKey");
    return m;
}

RecordCodec ChatMsgModel::codec() {
    // The rules set below must agree with the readers in fromFields: String goes with r.string,
    // Int with r.integer, and Any with r.any at index 7. A stricter rule would reject a record
    // that fromFields can load; a looser one would pass a record that then throws.
    RecordCodec codec = makeRecordCodec<ChatMsgModel>(
        kTypeId, [](const ChatMsgModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, true);
    // What fromFields requires, so that a box can check a stored record without building it.
    codec.schema = RecordSchema{"ChatMsgModel",
                                {
                                    {0, "msgId", FieldRule::String},
                                    {1, "groupId", FieldRule::String},
                                    {2, "sendMsgUserId", FieldRule::Int},
                                    {3, "userName", FieldRule::String},
                                    {4, "userAvatar", FieldRule::String},
                                    {5, "messageType", FieldRule::Int},
                                    {6, "contentType", FieldRule::Int},
                                    {7, "content", FieldRule::Any},
                                    {8, "userId", FieldRule::Int},
                                    {9, "timestamp", FieldRule::Int},
                                    {10, "platFrom", FieldRule::Int},
                                    {11, "groupType", FieldRule::Int},
                                    {12, "memberCounts", FieldRule::Int},
                                    {13, "groupName", FieldRule::String},
                                    {14, "groupAvatar", FieldRule::String},
                                    {15, "mobile", FieldRule::String},
                                    {16, "showTimeFlag", FieldRule::Bool},
                                    {17, "msgKey", FieldRule::String},
                                }};
    return codec;
}

} // namespace quorix::store

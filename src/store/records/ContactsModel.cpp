/*
 * Stores a contact as numbered fields, reads it back and compares contacts by value. The fields at
 * indexes 0 to 14 must be present and of the right kind, or fromFields throws BoxError; the last
 * two may be absent and then read as 0. The schema in codec states the same split with IntOrNull,
 * and has to keep step with the readers. The member showLetterHeader takes no part in any of this:
 * it is neither written, read nor compared.
 */
#include "ContactsModel.h"

#include "FieldReader.h"

namespace quorix::store {

// Two contacts that differ only in showLetterHeader are equal, since that mark belongs to a row in
// a list and not to the stored data. A new stored field needs a line here, or a change to it alone
// would go unnoticed by callers that compare.
bool ContactsModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const ContactsModel *>(&other);
    if (!o)
        return false;
    if (!(chatNumber == o->chatNumber))
        return false;
    if (!(mobile == o->mobile))
        return false;
    if (!(friendName == o->friendName))
        return false;
    if (!(updateTime == o->updateTime))
        return false;
    if (!(firstLetter == o->firstLetter))
        return false;
    if (!(remark == o->remark))
        return false;
    if (!(signature == o->signature))
        return false;
    if (!(chatGroupId == o->chatGroupId))
        return false;
    if (!(friendId == o->friendId))
        return false;
    if (!(ownerId == o->ownerId))
        return false;
    if (!(avatar == o->avatar))
        return false;
    if (!(isFriend == o->isFriend))
        return false;
    if (!(userName == o->userName))
        return false;
    if (!(realName == o->realName))
        return false;
    if (!(id == o->id))
        return false;
    if (!(banDel == o->banDel))
        return false;
    if (!(systemUser == o->systemUser))
        return false;
    return true;
}

// Writes banDel and systemUser even when they are 0. A record that was stored with indexes 0 to 14
// only therefore has entries at 15 and 16 once it has been loaded and written again.
RecordFields ContactsModel::toFields() const {
    RecordFields f;
    // Only saves regrowing the list; the number is no limit, but should follow the count of fields
    // below.
    f.reserve(17);
    f.emplace_back(0, chatNumber);
    f.emplace_back(1, mobile);
    f.emplace_back(2, friendName);
    f.emplace_back(3, updateTime);
    f.emplace_back(4, firstLetter);
    f.emplace_back(5, remark);
    f.emplace_back(6, signature);
    f.emplace_back(7, chatGroupId);
    f.emplace_back(8, friendId);
    f.emplace_back(9, ownerId);
    f.emplace_back(10, avatar);
    f.emplace_back(11, isFriend);
    f.emplace_back(12, userName);
    f.emplace_back(13, realName);
    f.emplace_back(14, id);
    f.emplace_back(15, banDel);
    f.emplace_back(16, systemUser);
    return f;
}

std::shared_ptr<ContactsModel> ContactsModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "ContactsModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<ContactsModel> m(new ContactsModel);
    m->chatNumber = r.string(0, "chatNumber");
    m->mobile = r.string(1, "mobile");
    m->friendName = r.string(2, "friendName");
    // Held as text, so equals compares it character by character: two spellings of the same moment
    // count as different.
    m->updateTime = r.string(3, "updateTime");
    m->firstLetter = r.string(4, "firstLetter");
    m->remark = r.string(5, "remark");
    m->signature = r.string(6, "signature");
    m->chatGroupId = r.string(7, "chatGroupId");
    m->friendId = r.integer(8, "friendId");
    m->ownerId = r.integer(9, "ownerId");
    m->avatar = r.string(10, "avatar");
    m->isFriend = r.boolean(11, "isFriend");
    m->userName = r.string(12, "userName");
    m->realName = r.string(13, "realName");
    m->id = r.integer(14, "id");
    // With the fallback argument, a missing or null entry gives 0 instead of an exception. A value
    // of another kind, such as a string at index 15, still throws.
    m->banDel = r.integer(15, "banDel", 0);
    m->systemUser = r.integer(16, "systemUser", 0);
    return m;
}

RecordCodec ContactsModel::codec() {
    // IntOrNull at 15 and 16 mirrors the two fallback reads in fromFields. With plain Int there, a
    // check against the schema would refuse a record without these entries, although fromFields
    // loads it. A field added later needs the same pairing of fallback and rule if records without
    // it are to stay readable.
    RecordCodec codec = makeRecordCodec<ContactsModel>(
        kTypeId, [](const ContactsModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, true);
    // What fromFields requires, so that a box can check a stored record without building it.
    codec.schema = RecordSchema{"ContactsModel",
                                {
                                    {0, "chatNumber", FieldRule::String},
                                    {1, "mobile", FieldRule::String},
                                    {2, "friendName", FieldRule::String},
                                    {3, "updateTime", FieldRule::String},
                                    {4, "firstLetter", FieldRule::String},
                                    {5, "remark", FieldRule::String},
                                    {6, "signature", FieldRule::String},
                                    {7, "chatGroupId", FieldRule::String},
                                    {8, "friendId", FieldRule::Int},
                                    {9, "ownerId", FieldRule::Int},
                                    {10, "avatar", FieldRule::String},
                                    {11, "isFriend", FieldRule::Bool},
                                    {12, "userName", FieldRule::String},
                                    {13, "realName", FieldRule::String},
                                    {14, "id", FieldRule::Int},
                                    {15, "banDel", FieldRule::IntOrNull},
                                    {16, "systemUser", FieldRule::IntOrNull},
                                }};
    return codec;
}

} // namespace quorix::store

/*
 * Converts one comment to and from numbered fields and compares comments by value.
 * MomentModel::toFields places such records in the list at its own index 6, and
 * MomentModel::fromFields takes them back from there, so the indexes used here are separate from
 * those of the moment around them.
 */
#include "CommentJsonModel.h"

#include "FieldReader.h"

namespace quorix::store {

bool CommentJsonModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const CommentJsonModel *>(&other);
    if (!o)
        return false;
    if (!(commentId == o->commentId))
        return false;
    if (!(friendCircleId == o->friendCircleId))
        return false;
    if (!(content == o->content))
        return false;
    if (!(commentUserId == o->commentUserId))
        return false;
    if (!(commentUserName == o->commentUserName))
        return false;
    if (!(replyUserId == o->replyUserId))
        return false;
    if (!(replyUserName == o->replyUserName))
        return false;
    // An integer here, unlike MomentModel::createTime, which is a string; the two cannot be
    // compared or copied directly.
    if (!(createTime == o->createTime))
        return false;
    if (!(delFlag == o->delFlag))
        return false;
    return true;
}

RecordFields CommentJsonModel::toFields() const {
    RecordFields f;
    f.reserve(9);
    f.emplace_back(0, commentId);
    f.emplace_back(1, friendCircleId);
    f.emplace_back(2, content);
    f.emplace_back(3, commentUserId);
    f.emplace_back(4, commentUserName);
    f.emplace_back(5, replyUserId);
    f.emplace_back(6, replyUserName);
    f.emplace_back(7, createTime);
    f.emplace_back(8, delFlag);
    return f;
}

// No field has a fallback. A replyUserId of 0 is a present integer and loads, while a missing
// entry at index 5 throws BoxError.
std::shared_ptr<CommentJsonModel> CommentJsonModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "CommentJsonModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<CommentJsonModel> m(new CommentJsonModel);
    m->commentId = r.integer(0, "commentId");
    m->friendCircleId = r.integer(1, "friendCircleId");
    m->content = r.string(2, "content");
    m->commentUserId = r.integer(3, "commentUserId");
    m->commentUserName = r.string(4, "commentUserName");
    m->replyUserId = r.integer(5, "replyUserId");
    m->replyUserName = r.string(6, "replyUserName");
    m->createTime = r.integer(7, "createTime");
    m->delFlag = r.integer(8, "delFlag");
    return m;
}

RecordCodec CommentJsonModel::codec() {
    // fromFields is static, so the second lambda can call it without capturing anything.
    return makeRecordCodec<CommentJsonModel>(
        kTypeId, [](const CommentJsonModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, false);
}

} // namespace quorix::store

#include "PraiseJsonModel.h"

#include "FieldReader.h"

namespace quorix::store {

bool PraiseJsonModel::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const PraiseJsonModel *>(&other);
    if (!o)
        return false;
    if (!(userId == o->userId))
        return false;
    if (!(userName == o->userName))
        return false;
    return true;
}

RecordFields PraiseJsonModel::toFields() const {
    RecordFields f;
    f.reserve(2);
    f.emplace_back(0, userId);
    f.emplace_back(1, userName);
    return f;
}

std::shared_ptr<PraiseJsonModel> PraiseJsonModel::fromFields(const FieldTable &fields) {
    const FieldReader r(fields, "PraiseJsonModel");
    // Not make_shared: a box remembers a record it handed out weakly, which would keep the whole
    // object's memory (not just the count) alive until the box forgets it.
    std::shared_ptr<PraiseJsonModel> m(new PraiseJsonModel);
    m->userId = r.integer(0, "userId");
    m->userName = r.string(1, "userName");
    return m;
}

RecordCodec PraiseJsonModel::codec() {
    return makeRecordCodec<PraiseJsonModel>(
        kTypeId, [](const PraiseJsonModel &m) { return m.toFields(); },
        [](const FieldTable &f) { return fromFields(f); }, false);
}

} // namespace quorix::store

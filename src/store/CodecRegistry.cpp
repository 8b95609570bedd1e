/*
 * Looks up stored fields by index and finds the codec for a record, by type id when reading and by
 * the object's run-time type when writing. Codecs are only ever added, so a pointer handed out
 * stays good while the registry lives in place.
 */
#include "CodecRegistry.h"

#include <algorithm>

namespace quorix::store {

const BoxValue &FieldTable::operator[](quint8 index) const {
    static const BoxValue null;
    // Last occurrence wins, as when the fields are gathered into a table one by one.
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
        if (it->first == index)
            return it->second;
    return null;
}

// True also for a field stored as null, which operator[] cannot tell from a missing one.
bool FieldTable::has(quint8 index) const {
    return std::any_of(m_fields.begin(), m_fields.end(), [index](const auto &f) { return f.first == index; });
}

void CodecRegistry::add(RecordCodec codec) {
    if (codec.typeId < 0 || codec.typeId > kMaxTypeId)
        throw BoxError(
            QStringLiteral("TypeId %1 not allowed. Type ids must be in the range 0 <= typeId <= %2.")
                .arg(codec.typeId)
                .arg(kMaxTypeId));
    if (m_byId[codec.typeId])
        throw BoxError(QStringLiteral("There is already a codec for typeId %1.").arg(codec.typeId));
    // Kept aside because the codec is moved from below. Both checks come before the first change,
    // so a refused codec leaves the registry as it was.
    const int id = codec.typeId;
    // emplace keeps an existing entry: when one type is registered under two ids, objects are
    // written with the first, while both ids can still be read.
    m_byType.emplace(codec.type, id);
    m_byId[id] = std::move(codec);
    m_order.push_back(id);
}

const RecordCodec *CodecRegistry::byTypeId(int typeId) const {
    if (typeId < 0 || typeId > kMaxTypeId || !m_byId[typeId])
        return nullptr;
    return &*m_byId[typeId];
}

const RecordCodec *CodecRegistry::forObject(const BoxObject &object) const {
    auto exact = m_byType.find(std::type_index(typeid(object)));
    if (exact != m_byType.end())
        return &*m_byId[exact->second];
    // Registration order decides between several codecs that accept a derived object, so a codec
    // for a more specific type has to be added before one for its base.
    for (int id : m_order) {
        const RecordCodec &codec = *m_byId[id];
        if (codec.accepts && codec.accepts(object))
            return &codec;
    }
    return nullptr;
}

} // namespace quorix::store

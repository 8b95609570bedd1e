#pragma once
// The record codecs known to a store, by type id and by run-time type.

#include "RecordCodec.h"

#include <array>
#include <optional>
#include <unordered_map>

namespace quorix::store {

class CodecRegistry {
public:
    static constexpr int kMaxTypeId = 223;

    // Throws BoxError for an id outside 0-223 or an id that is taken.
    void add(RecordCodec codec);
    const RecordCodec *byTypeId(int typeId) const;
    // Exact run-time type first, then the first registered codec whose type the object belongs to.
    const RecordCodec *forObject(const BoxObject &object) const;

    // When set, record codes without a codec read as GenericRecord instead of failing,
    // so that a tool can read and rewrite any box.
    void setGenericFallback(bool on) { m_genericFallback = on; }
    bool genericFallback() const { return m_genericFallback; }

private:
    std::array<std::optional<RecordCodec>, kMaxTypeId + 1> m_byId;
    std::vector<int> m_order; // ids in registration order
    std::unordered_map<std::type_index, int> m_byType;
    bool m_genericFallback = false;
};

} // namespace quorix::store

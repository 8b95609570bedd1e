#pragma once
// Base of every record type stored through a codec. A record of a box-bound type remembers
// the box and key it was last stored under or loaded from, so it can save and delete itself
// in place; one object lives under one key of one box.

#include "BoxKey.h"
#include "BoxValue.h"

#include <memory>
#include <utility>
#include <vector>

namespace quorix::store {

class Box;

class BoxObject : public std::enable_shared_from_this<BoxObject> {
public:
    BoxObject() = default;
    BoxObject(const BoxObject &) : std::enable_shared_from_this<BoxObject>() {} // a copy is not in a box
    BoxObject &operator=(const BoxObject &) { return *this; }
    virtual ~BoxObject() = default;

    Box *box() const { return m_box; }
    const BoxKey &key() const { return m_key; }
    bool isInBox() const { return m_box != nullptr; }

    // Writes this object again under its key. Throws BoxError when it is not in a box.
    void save();
    // Removes this object's key from its box. Throws BoxError when it is not in a box.
    void deleteFromBox();

    // Structural equality used when comparing values; records compare by their fields.
    virtual bool equals(const BoxObject &other) const = 0;

private:
    friend class Box;
    Box *m_box = nullptr;
    BoxKey m_key;
};

// A record seen only as its type id and field table. Tools use it to read and write
// boxes of any record type without knowing the type.
using RecordFields = std::vector<std::pair<quint8, BoxValue>>;

class GenericRecord final : public BoxObject {
public:
    GenericRecord(int typeId, RecordFields fields) : m_typeId(typeId), m_fields(std::move(fields)) {}
    int typeId() const { return m_typeId; }
    const RecordFields &fields() const { return m_fields; }
    bool equals(const BoxObject &other) const override;

private:
    int m_typeId;
    RecordFields m_fields;
};

} // namespace quorix::store

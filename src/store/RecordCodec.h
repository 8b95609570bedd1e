#pragma once
// How a record type is written to and read from a box: its type id (0-223) and two functions
// between the object and its field table. The engine knows no record types; they are plugged in here.

#include "BoxError.h"
#include "BoxObject.h"

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

namespace quorix::store {

// The fields of a stored record as read from the file, looked up by index.
// A missing index reads as null; what that means is up to the record type.
class FieldTable {
public:
    explicit FieldTable(RecordFields fields) : m_fields(std::move(fields)) {}
    const BoxValue &operator[](quint8 index) const;
    bool has(quint8 index) const;
    const RecordFields &fields() const { return m_fields; }

private:
    RecordFields m_fields;
};

// The kinds a record type requires of its fields, so that the engine can check a stored record
// from its bytes without building it (a box opens without decoding its records). The checks
// and their messages are those of reading the record: "<Record> field <i> (<name>) is missing",
// "... is not a string", and so on, in the order of the rules.
struct FieldRule {
    enum Kind : quint8 {
        String,    // code 4, required
        Int,       // code 1, required
        IntOrNull, // code 1, or missing / null (the record reads a default)
        Bool,      // code 3, required
        Any,       // anything, also missing
    };
    quint8 index;
    const char *name;
    Kind kind;
};
struct RecordSchema {
    const char *record = nullptr;
    std::vector<FieldRule> rules;
};

struct RecordCodec {
    int typeId = -1;
    std::type_index type = typeid(void);
    // Whether a value belongs to the codec's type (a derived type does).
    std::function<bool(const BoxObject &)> accepts;
    // Fields in ascending index order, every field every time.
    std::function<RecordFields(const BoxObject &)> write;
    // Builds the record; throws BoxError when a required field is missing or of the wrong kind.
    std::function<std::shared_ptr<BoxObject>(const FieldTable &)> read;
    // Whether objects of this type remember their box and key.
    bool boundToBox = true;
    // When set, what `read` requires of the fields, checked from the stored bytes; without it,
    // checking a stored record means building it.
    std::optional<RecordSchema> schema;
};

template <class T>
RecordCodec makeRecordCodec(int typeId, std::function<RecordFields(const T &)> write,
                            std::function<std::shared_ptr<T>(const FieldTable &)> read,
                            bool boundToBox = true) {
    RecordCodec codec;
    codec.typeId = typeId;
    codec.type = typeid(T);
    codec.accepts = [](const BoxObject &object) { return dynamic_cast<const T *>(&object) != nullptr; };
    codec.write = [write = std::move(write)](const BoxObject &object) {
        return write(static_cast<const T &>(object));
    };
    codec.read = [read = std::move(read)](const FieldTable &fields) -> std::shared_ptr<BoxObject> {
        return read(fields);
    };
    codec.boundToBox = boundToBox;
    return codec;
}

} // namespace quorix::store

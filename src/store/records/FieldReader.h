#pragma once
// Reading the stored fields of a record: required fields of a fixed kind, and the defaults
// some fields have. A missing or mistyped required field makes the record unreadable, with
// a message naming the record type, the field index and the field's name.

#include "store/BoxError.h"
#include "store/RecordCodec.h"

namespace quorix::store {

class FieldReader {
public:
    FieldReader(const FieldTable &fields, const char *record) : m_fields(fields), m_record(record) {}

    QString string(quint8 index, const char *name) const;
    qint64 integer(quint8 index, const char *name) const;
    qint64 integer(quint8 index, const char *name,
                   qint64 fallback) const; // missing or null reads as fallback
    bool boolean(quint8 index, const char *name) const;
    QStringList stringList(quint8 index, const char *name) const;
    const BoxList &list(quint8 index, const char *name) const;
    const BoxValue &any(quint8 index) const { return m_fields[index]; }

    [[noreturn]] void fail(quint8 index, const char *name, const char *problem) const;

private:
    const BoxValue &required(quint8 index, const char *name) const;
    const FieldTable &m_fields;
    const char *m_record;
};

} // namespace quorix::store

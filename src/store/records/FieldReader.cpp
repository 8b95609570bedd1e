/*
 * Fetches entries of a field table by index and checks their kind before handing out the value, so
 * that record classes need no checks of their own. Most readers go through required, which rejects
 * null, and report problems through fail, which throws BoxError. The reader keeps a reference to
 * the table and a pointer to the record name, so both must outlive it.
 */
#include "FieldReader.h"

namespace quorix::store {

// For a ContactsModel without index 8 the text is "ContactsModel field 8 (friendId) is missing".
// It never returns, which is why callers go on after it without a return.
void FieldReader::fail(quint8 index, const char *name, const char *problem) const {
    throw BoxError(QStringLiteral("%1 field %2 (%3) %4")
                       .arg(QLatin1String(m_record))
                       .arg(index)
                       .arg(QLatin1String(name), QLatin1String(problem)));
}

const BoxValue &FieldReader::required(quint8 index, const char *name) const {
    const BoxValue &v = m_fields[index];
    if (v.isNull())
        fail(index, name, "is missing");
    return v;
}

QString FieldReader::string(quint8 index, const char *name) const {
    const BoxValue &v = required(index, name);
    if (!v.isString())
        fail(index, name, "is not a string");
    return v.toString();
}

qint64 FieldReader::integer(quint8 index, const char *name) const {
    const BoxValue &v = required(index, name);
    if (!v.isInt())
        fail(index, name, "is not an integer");
    return v.toInt();
}

// Looks at the table directly, as required would throw on the very null that has to become the
// fallback.
qint64 FieldReader::integer(quint8 index, const char *name, qint64 fallback) const {
    const BoxValue &v = m_fields[index];
    if (v.isNull())
        return fallback;
    if (!v.isInt())
        fail(index, name, "is not an integer");
    return v.toInt();
}

bool FieldReader::boolean(quint8 index, const char *name) const {
    const BoxValue &v = required(index, name);
    if (!v.isBool())
        fail(index, name, "is not a boolean");
    return v.toBool();
}

QStringList FieldReader::stringList(quint8 index, const char *name) const {
    const BoxValue &v = required(index, name);
    // A list of strings may arrive as the dedicated kind or as a general list, whose elements are
    // then checked one by one. An empty general list gives an empty result; a single element that
    // is not a string rejects the whole field.
    if (v.type() == BoxValue::Type::StringList)
        return v.toStringList();
    if (v.type() != BoxValue::Type::List)
        fail(index, name, "is not a list of strings");
    QStringList out;
    for (const BoxValue &item : v.toList()) {
        if (!item.isString())
            fail(index, name, "is not a list of strings");
        out.append(item.toString());
    }
    return out;
}

// Returns a reference into the field table, not a copy, so it is valid only as long as the table.
// A StringList value is refused here.
const BoxList &FieldReader::list(quint8 index, const char *name) const {
    const BoxValue &v = required(index, name);
    if (v.type() != BoxValue::Type::List)
        fail(index, name, "is not a list");
    return v.toList();
}

} // namespace quorix::store

// WireReader: reads the members of one JSON record the way the chat records are defined —
// optional members fall back to their default when missing or null, required members must
// be present with the right type. Errors name the record and the member.
#pragma once

#include "wire/WireError.h"

#include <QJsonObject>
#include <QJsonValue>

namespace quorix::wire {

class WireReader
{
public:
    WireReader(const QJsonObject &object, const char *record)
        : m_object(object)
        , m_record(record)
    {
    }

    const QJsonObject &object() const { return m_object; }
    bool has(const char *name) const;

    qint64 integer(const char *name) const;
    qint64 integer(const char *name, qint64 fallback) const;
    QString string(const char *name) const;
    QString string(const char *name, const QString &fallback) const;
    bool boolean(const char *name) const;
    bool boolean(const char *name, bool fallback) const;
    QJsonObject object(const char *name) const;

    [[noreturn]] void fail(const char *name, const char *problem) const;

private:
    QJsonValue value(const char *name) const { return m_object.value(QLatin1String(name)); }

    const QJsonObject &m_object;
    const char *m_record;
};

} // namespace quorix::wire

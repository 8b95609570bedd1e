#pragma once
// Between box values and JSON (message bodies, moment objects). Integers stay integers and
// floating-point numbers stay floating-point in both directions.

#include "store/BoxValue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

namespace quorix::store {

BoxValue boxValueFromJson(const QJsonValue &json);
QJsonValue boxValueToJson(const BoxValue &value);

// Strict readers of JSON members; they throw BoxError naming the record and the entry.
struct JsonReader {
    const QJsonObject &object;
    const char *record;
    qint64 integer(const char *name) const;
    qint64 integer(const char *name, qint64 fallback) const;
    QString string(const char *name) const;
    QString string(const char *name, const QString &fallback) const;
    bool boolean(const char *name) const;
    [[noreturn]] void fail(const char *name, const char *problem) const;
};

} // namespace quorix::store

/*
 * Looks members up in a JSON object and checks their kind before converting, since QJsonValue's
 * own conversions quietly return a default for a wrong kind. The required forms do the checks and
 * report through fail(); the forms with a fallback test has() first and then hand over to them.
 */
#include "wire/WireReader.h"

#include <cmath>

namespace quorix::wire {

namespace {

// JSON has one number kind, so whole values are told by their fraction: 5 and 5.0 pass, 5.5 does
// not.
bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

bool WireReader::has(const char *name) const
{
    return !absent(value(name));
}

void WireReader::fail(const char *name, const char *problem) const
{
    // Gives texts such as "SendMsgParam.userId: missing".
    throw WireError(
        QStringLiteral("%1.%2: %3").arg(QLatin1String(m_record), QLatin1String(name), QLatin1String(problem)));
}

qint64 WireReader::integer(const char *name) const
{
    const QJsonValue v = value(name);
    if (absent(v))
        fail(name, "missing");
    if (!isInteger(v))
        fail(name, "not an integer");
    return v.toInteger();
}

// The fallback covers only a missing or null member; one of a wrong kind still throws.
qint64 WireReader::integer(const char *name, qint64 fallback) const
{
    return has(name) ? integer(name) : fallback;
}

QString WireReader::string(const char *name) const
{
    const QJsonValue v = value(name);
    if (absent(v))
        fail(name, "missing");
    if (!v.isString())
        fail(name, "not a string");
    return v.toString();
}

QString WireReader::string(const char *name, const QString &fallback) const
{
    return has(name) ? string(name) : fallback;
}

bool WireReader::boolean(const char *name) const
{
    const QJsonValue v = value(name);
    if (absent(v))
        fail(name, "missing");
    if (!v.isBool())
        fail(name, "not a bool");
    return v.toBool();
}

bool WireReader::boolean(const char *name, bool fallback) const
{
    return has(name) ? boolean(name) : fallback;
}

QJsonObject WireReader::object(const char *name) const
{
    const QJsonValue v = value(name);
    // Null is caught before the kind check, so it is reported as missing and not as a wrong kind.
    if (absent(v))
        fail(name, "missing");
    if (!v.isObject())
        fail(name, "not an object");
    return v.toObject();
}

} // namespace quorix::wire

/*
 * Turns members of a parsed JSON object into checked C++ values, or ends the request by throwing.
 * The getters with a fallback ask has() first, so a missing or null member yields the fallback
 * while a present one of the wrong type still throws. JSON numbers pass isInteger() before they
 * are cast to 64 bits.
 */
#include "JsonBody.h"

#include "ApiError.h"

#include <cmath>

namespace {
// 2^53: beyond this a JSON number no longer holds an exact integer.
constexpr double kMaxExact = 9007199254740992.0;
} // namespace

bool JsonBody::has(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

bool JsonBody::isInteger(const QJsonValue &v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // NaN and infinity fail first, then fractions, then magnitudes above 2^53: 3.0 passes as 3,
    // 3.5 is refused.
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= kMaxExact;
}

// Declared noreturn, which is why id() may end on this call without a return statement.
void JsonBody::bad(const QString &key) {
    throw ApiError{400, QStringLiteral("参数错误: %1").arg(key)};
}

qint64 JsonBody::integer(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (!isInteger(v))
        bad(key);
    return static_cast<qint64>(v.toDouble());
}

qint64 JsonBody::integer(const QString &key, qint64 fallback) const {
    return has(key) ? integer(key) : fallback;
}

// Text is parsed straight to 64 bits, so the 2^53 limit of isInteger() applies to the number form
// alone. Text such as "12a" clears ok and ends in bad().
qint64 JsonBody::id(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (isInteger(v))
        return static_cast<qint64>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return n;
    }
    bad(key);
}

QString JsonBody::string(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (!v.isString())
        bad(key);
    return v.toString();
}

QString JsonBody::string(const QString &key, const QString &fallback) const {
    return has(key) ? string(key) : fallback;
}

bool JsonBody::boolean(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (!v.isBool())
        bad(key);
    return v.toBool();
}

bool JsonBody::boolean(const QString &key, bool fallback) const {
    return has(key) ? boolean(key) : fallback;
}

QJsonArray JsonBody::array(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (!v.isArray())
        bad(key);
    return v.toArray();
}

QJsonObject JsonBody::objectMember(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (!v.isObject())
        bad(key);
    return v.toObject();
}

// One bad element refuses the whole list, and the error names the member, not the element. An
// empty array gives an empty list.
QList<qint64> JsonBody::integerList(const QString &key) const {
    QList<qint64> out;
    for (const QJsonValue &v : array(key)) {
        if (!isInteger(v))
            bad(key);
        out.append(static_cast<qint64>(v.toDouble()));
    }
    return out;
}

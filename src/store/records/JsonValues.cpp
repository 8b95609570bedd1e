#include "JsonValues.h"

#include "store/BoxError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace quorix::store {

BoxValue boxValueFromJson(const QJsonValue &json) {
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Double: {
        // Qt keeps a number written without fraction or exponent as an integer.
        const QVariant v = json.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        return json.toDouble();
    }
    case QJsonValue::Array: {
        BoxList list;
        const QJsonArray items = json.toArray();
        for (const QJsonValue &item : items)
            list.push_back(boxValueFromJson(item));
        return BoxValue::fromList(std::move(list));
    }
    case QJsonValue::Object: {
        BoxMap map;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.emplace_back(BoxValue(it.key()), boxValueFromJson(it.value()));
        return BoxValue::fromMap(std::move(map));
    }
    }
    return {};
}

// Nested lists and maps are converted depth first, so a kind without a JSON form is replaced where
// it stands and its neighbours are kept.
QJsonValue boxValueToJson(const BoxValue &value) {
    using T = BoxValue::Type;
    switch (value.type()) {
    case T::Null:
        return QJsonValue::Null;
    case T::Int:
        return QJsonValue(value.toInt());
    case T::Double:
        return QJsonValue(value.toDouble());
    case T::Bool:
        return value.toBool();
    case T::String:
        return value.toString();
    case T::StringList:
        return QJsonArray::fromStringList(value.toStringList());
    case T::IntList: {
        QJsonArray a;
        for (qint64 i : value.toIntList())
            a.append(i);
        return a;
    }
    case T::DoubleList: {
        QJsonArray a;
        for (double d : value.toDoubleList())
            a.append(d);
        return a;
    }
    case T::BoolList: {
        QJsonArray a;
        for (bool b : value.toBoolList())
            a.append(b);
        return a;
    }
    case T::List: {
        QJsonArray a;
        for (const BoxValue &item : value.toList())
            a.append(boxValueToJson(item));
        return a;
    }
    case T::Map: {
        QJsonObject o;
        // JSON keys are text, so the integer key 5 becomes "5". If the map also holds the string
        // key "5", the later entry replaces the earlier one.
        for (const auto &[k, v] : value.toMap())
            o.insert(k.isString() ? k.toString() : QString::number(k.toInt()), boxValueToJson(v));
        return o;
    }
    case T::Bytes:
        return QString::fromLatin1(value.toBytes().toBase64());
    case T::DateTime:
        return QJsonValue(value.toDateTime().msSinceEpoch);
    case T::BigInt:
        return QString::fromLatin1(value.bigIntDigits());
    // A record has no JSON form here and leaves null in its place, so a list keeps its length.
    case T::Record:
        return QJsonValue::Null;
    }
    return QJsonValue::Null;
}

void JsonReader::fail(const char *name, const char *problem) const {
    throw BoxError(QStringLiteral("%1: entry \"%2\" %3")
                       .arg(QLatin1String(record), QLatin1String(name), QLatin1String(problem)));
}

qint64 JsonReader::integer(const char *name) const {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        fail(name, "is missing");
    if (!v.isDouble() || std::trunc(v.toDouble()) != v.toDouble())
        fail(name, "is not an integer");
    return v.toInteger();
}

qint64 JsonReader::integer(const char *name, qint64 fallback) const {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return fallback;
    // Only absence leads to the fallback. A present value goes through the strict reader, so a
    // text where a number belongs throws instead of being hidden by the default.
    return integer(name);
}

QString JsonReader::string(const char *name) const {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        fail(name, "is missing");
    if (!v.isString())
        fail(name, "is not a string");
    return v.toString();
}

// An empty string is a present value and is returned as it is; the fallback is for absent or null
// entries.
QString JsonReader::string(const char *name, const QString &fallback) const {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return fallback;
    return string(name);
}

bool JsonReader::boolean(const char *name) const {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        fail(name, "is missing");
    if (!v.isBool())
        fail(name, "is not a boolean");
    return v.toBool();
}

} // namespace quorix::store

/*
 * Converts box keys and values to JSON and back. Types that JSON has no form for are written as
 * objects with a "$" tag, and reading looks for those tags before it takes an object for a plain
 * map. Both directions call themselves for nested values. What cannot be represented or understood
 * throws, so a bad input gives no half-built value. A tag added on one side needs its counterpart
 * on the other.
 */
#include "TypedJson.h"

#include "store/BoxObject.h"
#include "store/ValueCodec.h"

#include <QSet>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorix::tools {

using store::BoxKey;
using store::BoxValue;

namespace {

std::string utf8(const QString &s) {
    return s.toStdString();
}
QString qstr(const Json &j) {
    return QString::fromStdString(j.get<std::string>());
}

// JSON numbers have no NaN and no infinities, so these three are written as texts that
// doubleFromJson knows.
Json doubleToJson(double d) {
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    return d;
}

// Accepts whole numbers as well, so a hand-written 2 is good where a double is meant. A text other
// than the three special ones throws.
double doubleFromJson(const Json &j) {
    if (j.is_number())
        return j.get<double>();
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (s == "-Infinity")
            return -std::numeric_limits<double>::infinity();
    }
    throw std::runtime_error(
        "a floating-point number must be a JSON number, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

qint64 intFromJson(const Json &j) {
    if (j.is_number_integer()) {
        // Refused here rather than stored as another number: load writes nothing then.
        const qint64 n = j.get<qint64>();
        // Some 64-bit integers would change when stored in a box; the check is made before a value
        // is built from them.
        if (!store::keepsIntExactly(n))
            throw std::runtime_error("integer " + std::to_string(n) +
                                     " cannot be kept exactly in a box (write it as {\"$bigint\": \"...\"})");
        return n;
    }
    if (j.is_number_unsigned())
        throw std::runtime_error("integer out of range");
    throw std::runtime_error("expected an integer");
}

// at() throws when the member is missing, so callers get either an array or an exception.
const Json &arrayMember(const Json &j, const char *name) {
    const Json &a = j.at(name);
    if (!a.is_array())
        throw std::runtime_error(std::string(name) + " must be an array");
    return a;
}

// Rejects members beside the allowed ones, which would otherwise be lost silently: {"$ints": [1],
// "x": 2} fails because of x. It does not check that the allowed ones are present.
void expectOnly(const Json &j, std::initializer_list<const char *> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char *a : allowed)
            ok = ok || it.key() == a;
        if (!ok)
            throw std::runtime_error("unexpected member \"" + it.key() + "\"");
    }
}

} // namespace

// Integer and string keys keep their JSON type, so 5 and "5" remain two different keys.
Json keyToJson(const BoxKey &key) {
    if (key.isInt())
        return key.toInt();
    return utf8(key.toString());
}

BoxKey keyFromJson(const Json &json) {
    if (json.is_number_unsigned() || json.is_number_integer()) {
        const qint64 v = json.get<qint64>();
        // The range is checked before the cast, which would otherwise wrap: 4294967296 would
        // become key 0.
        if (v < 0 || v > qint64(std::numeric_limits<quint32>::max()))
            throw std::runtime_error("integer keys lie in 0 to 4294967295");
        return BoxKey(quint32(v));
    }
    if (json.is_string()) {
        const std::string s = json.get<std::string>();
        // Counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and are
        // refused.
        if (s.size() > 255)
            throw std::runtime_error("string keys are at most 255 bytes");
        return BoxKey(QString::fromStdString(s));
    }
    throw std::runtime_error("a key must be an integer or a string");
}

// Null, booleans, integers, strings and lists use plain JSON; the other types need a tag to come
// back as what they were.
Json valueToJson(const BoxValue &value) {
    using T = BoxValue::Type;
    switch (value.type()) {
    case T::Null:
        return nullptr;
    case T::Int:
        return value.toInt();
    case T::Double:
        // Tagged even when finite: 2.5 is written as {"$double": 2.5}.
        return Json{{"$double", doubleToJson(value.toDouble())}};
    case T::Bool:
        return value.toBool();
    case T::String:
        return utf8(value.toString());
    case T::Bytes:
        return Json{{"$bytes", value.toBytes().toBase64().toStdString()}};
    // The tag keeps a typed list apart from a general one even when it is empty: {"$ints": []}
    // against [].
    case T::IntList: {
        Json a = Json::array();
        for (qint64 i : value.toIntList())
            a.push_back(i);
        return Json{{"$ints", a}};
    }
    case T::DoubleList: {
        Json a = Json::array();
        for (double d : value.toDoubleList())
            a.push_back(doubleToJson(d));
        return Json{{"$doubles", a}};
    }
    case T::BoolList: {
        Json a = Json::array();
        for (bool b : value.toBoolList())
            a.push_back(b);
        return Json{{"$bools", a}};
    }
    case T::StringList: {
        Json a = Json::array();
        for (const QString &s : value.toStringList())
            a.push_back(utf8(s));
        return Json{{"$strings", a}};
    }
    case T::List: {
        Json a = Json::array();
        for (const BoxValue &item : value.toList())
            a.push_back(valueToJson(item));
        return a;
    }
    case T::Map: {
        const auto &map = value.toMap();
        // A plain object only when it reads back the same: string keys, none tagged, none twice.
        bool plain = true;
        QSet<QString> seen;
        for (const auto &[k, v] : map) {
            if (!k.isString() || k.toString().startsWith(QLatin1Char('$')) || seen.contains(k.toString())) {
                plain = false;
                break;
            }
            seen.insert(k.toString());
        }
        if (plain) {
            Json o = Json::object();
            for (const auto &[k, v] : map)
                o[utf8(k.toString())] = valueToJson(v);
            return o;
        }
        // Pairs keep the map's order, its repeated keys and keys of other types.
        Json pairs = Json::array();
        for (const auto &[k, v] : map)
            pairs.push_back(Json::array({valueToJson(k), valueToJson(v)}));
        return Json{{"$map", pairs}};
    }
    case T::Record: {
        const auto record = value.toRecord();
        // Only a generic record exposes its fields by index; a record of another class has nothing
        // to list here and throws.
        const auto *generic = dynamic_cast<const store::GenericRecord *>(record.get());
        if (!generic)
            throw std::runtime_error("only generic records can be shown as typed JSON");
        Json fields = Json::object();
        // JSON member names are texts, so field index 3 is written as "3" and parsed back on
        // reading.
        for (const auto &[index, field] : generic->fields())
            fields[std::to_string(index)] = valueToJson(field);
        return Json{{"$record", generic->typeId()}, {"fields", fields}};
    }
    case T::DateTime: {
        const auto dt = value.toDateTime();
        // The presence of "utc" is itself information: it says that the time has a zone, while its
        // value says whether that is UTC.
        if (dt.hasZone)
            return Json{{"$datetime", dt.msSinceEpoch}, {"utc", dt.utc}};
        return Json{{"$datetime", dt.msSinceEpoch}};
    }
    case T::BigInt:
        return Json{{"$bigint", value.bigIntDigits().toStdString()}};
    }
    return nullptr;
}

// Plain JSON types are settled in the switch. Objects leave it and are tested for each tag in
// turn, then taken as a plain map.
BoxValue valueFromJson(const Json &j) {
    switch (j.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::boolean:
        return j.get<bool>();
    case Json::value_t::string:
        return qstr(j);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return intFromJson(j);
    case Json::value_t::number_float:
        // A bare fraction is accepted without the "$double" tag, which is easier to write by hand.
        return j.get<double>();
    case Json::value_t::array: {
        store::BoxList list;
        list.reserve(j.size());
        for (const Json &item : j)
            list.push_back(valueFromJson(item));
        return BoxValue::fromList(std::move(list));
    }
    case Json::value_t::object:
        break;
    default:
        throw std::runtime_error("unsupported JSON value");
    }

    if (j.contains("$double")) {
        // Also refuses an object with two tags, so the order in which the tags are tested does not
        // matter.
        expectOnly(j, {"$double"});
        return doubleFromJson(j["$double"]);
    }
    if (j.contains("$bytes")) {
        expectOnly(j, {"$bytes"});
        // Without the abort option Qt skips characters that are not base64 and returns whatever
        // remains, so damaged input would pass unnoticed.
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray::fromStdString(j["$bytes"].get<std::string>()),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw std::runtime_error("$bytes is not base64");
        return BoxValue::fromBytes(*decoded);
    }
    if (j.contains("$ints")) {
        expectOnly(j, {"$ints"});
        QList<qint64> list;
        for (const Json &i : arrayMember(j, "$ints"))
            list.append(intFromJson(i));
        return BoxValue::fromIntList(std::move(list));
    }
    if (j.contains("$doubles")) {
        expectOnly(j, {"$doubles"});
        QList<double> list;
        for (const Json &d : arrayMember(j, "$doubles"))
            list.append(doubleFromJson(d));
        return BoxValue::fromDoubleList(std::move(list));
    }
    if (j.contains("$bools")) {
        expectOnly(j, {"$bools"});
        QList<bool> list;
        // get throws for anything but true and false, so 0 and 1 are not taken for booleans.
        for (const Json &b : arrayMember(j, "$bools"))
            list.append(b.get<bool>());
        return BoxValue::fromBoolList(std::move(list));
    }
    if (j.contains("$strings")) {
        expectOnly(j, {"$strings"});
        QStringList list;
        for (const Json &s : arrayMember(j, "$strings"))
            list.append(qstr(s));
        return BoxValue(std::move(list));
    }
    if (j.contains("$map")) {
        expectOnly(j, {"$map"});
        store::BoxMap map;
        for (const Json &pair : arrayMember(j, "$map")) {
            if (!pair.is_array() || pair.size() != 2)
                throw std::runtime_error("$map members are [key, value] pairs");
            // Keys go through valueFromJson too, so a key may be of any type that can be read.
            map.emplace_back(valueFromJson(pair[0]), valueFromJson(pair[1]));
        }
        return BoxValue::fromMap(std::move(map));
    }
    if (j.contains("$record")) {
        expectOnly(j, {"$record", "fields"});
        const qint64 id = intFromJson(j["$record"]);
        if (id < 0 || id > 223)
            throw std::runtime_error("record type ids lie in 0 to 223");
        store::RecordFields fields;
        // A record without "fields" throws here; one that has no fields must say so with an empty
        // object.
        const Json &f = j.at("fields");
        if (!f.is_object())
            throw std::runtime_error("fields must be an object");
        for (auto it = f.begin(); it != f.end(); ++it) {
            bool ok = false;
            // ok turns false for names such as "12a" or an empty one. The range check then makes
            // the cast to quint8 exact.
            const int index = QString::fromStdString(it.key()).toInt(&ok);
            if (!ok || index < 0 || index > 255)
                throw std::runtime_error("field indexes lie in 0 to 255");
            fields.emplace_back(quint8(index), valueFromJson(it.value()));
        }
        return std::shared_ptr<store::BoxObject>(
            std::make_shared<store::GenericRecord>(int(id), std::move(fields)));
    }
    if (j.contains("$datetime")) {
        expectOnly(j, {"$datetime", "utc"});
        // {"$datetime": 5} has no zone, whereas {"$datetime": 5, "utc": false} has one that is not
        // UTC.
        store::BoxDateTime dt{intFromJson(j["$datetime"]), j.contains("utc"), false};
        if (dt.hasZone)
            dt.utc = j["utc"].get<bool>();
        return BoxValue::fromDateTime(dt);
    }
    if (j.contains("$bigint")) {
        expectOnly(j, {"$bigint"});
        const std::string digits = j["$bigint"].get<std::string>();
        if (digits.size() > 255)
            throw std::runtime_error("$bigint has more than 255 characters");
        return BoxValue::fromBigInt(QByteArray::fromStdString(digits));
    }
    store::BoxMap map;
    map.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The known tags have been handled above, so a "$" name left here is a misspelling such as
        // "$int". It is refused, since storing it as a map would hide the mistake.
        if (!it.key().empty() && it.key()[0] == '$')
            throw std::runtime_error("unknown tag \"" + it.key() + "\"");
        map.emplace_back(BoxValue(QString::fromStdString(it.key())), valueFromJson(it.value()));
    }
    return BoxValue::fromMap(std::move(map));
}

} // namespace quorix::tools

/*
 * Builds, reads and compares the tagged union behind a box value. The factories pick the kind by
 * the C++ type they assign to the variant, and the readers ask the variant for that kind and fall
 * back to an empty or zero value instead of throwing. Lists and maps sit behind shared pointers to
 * const data, so their readers hand out references while the others return copies. Equality first
 * matches the kinds, then descends through nested lists, maps and records.
 */
#include "BoxValue.h"

#include "BoxObject.h"

#include <bit>
#include <cmath>

namespace quorix::store {

namespace {
// Static because toList() returns a reference, which must outlive the call even when the value
// holds no list.
const BoxList &emptyList() {
    static const BoxList list;
    return list;
}

const BoxMap &emptyMap() {
    static const BoxMap map;
    return map;
}

// Stricter than == on zeros: 0.0 and -0.0 differ here.
bool sameDouble(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}
} // namespace

BoxValue BoxValue::fromBytes(QByteArray bytes) {
    BoxValue v;
    v.m_data = std::move(bytes);
    return v;
}
BoxValue BoxValue::fromIntList(QList<qint64> list) {
    BoxValue v;
    v.m_data = std::move(list);
    return v;
}
BoxValue BoxValue::fromDoubleList(QList<double> list) {
    BoxValue v;
    v.m_data = std::move(list);
    return v;
}
BoxValue BoxValue::fromBoolList(QList<bool> list) {
    BoxValue v;
    v.m_data = std::move(list);
    return v;
}
BoxValue BoxValue::fromList(BoxList list) {
    BoxValue v;
    // Copies of the value share this one allocation; const keeps a change through one copy from
    // showing in another.
    v.m_data = std::make_shared<const BoxList>(std::move(list));
    return v;
}
BoxValue BoxValue::fromMap(BoxMap map) {
    BoxValue v;
    v.m_data = std::make_shared<const BoxMap>(std::move(map));
    return v;
}
BoxValue BoxValue::fromDateTime(BoxDateTime dateTime) {
    BoxValue v;
    v.m_data = dateTime;
    return v;
}
BoxValue BoxValue::fromBigInt(QByteArray digits) {
    BoxValue v;
    v.m_data = BoxBigInt{std::move(digits)};
    return v;
}

// True does not mean toList() has items: the typed lists and Bytes are separate alternatives, for
// which toList() is empty.
bool BoxValue::isList() const {
    switch (type()) {
    case Type::Bytes:
    case Type::IntList:
    case Type::DoubleList:
    case Type::BoolList:
    case Type::StringList:
    case Type::List:
        return true;
    default:
        return false;
    }
}

qint64 BoxValue::toInt() const {
    if (auto *i = std::get_if<qint64>(&m_data))
        return *i;
    if (auto *d = std::get_if<double>(&m_data)) {
        // Casting a double outside the qint64 range is undefined, so NaN, infinities and
        // magnitudes from 9.2e18 (just under 2^63) give 0. For example -2.7 gives -2, and 1e19
        // gives 0.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
            return 0;
        return static_cast<qint64>(std::trunc(*d));
    }
    return 0;
}

double BoxValue::toDouble() const {
    if (auto *d = std::get_if<double>(&m_data))
        return *d;
    if (auto *i = std::get_if<qint64>(&m_data))
        return static_cast<double>(*i);
    return 0.0;
}

bool BoxValue::toBool() const {
    auto *b = std::get_if<bool>(&m_data);
    // No conversion from numbers: Int 1 reads as false.
    return b && *b;
}

QString BoxValue::toString() const {
    auto *s = std::get_if<QString>(&m_data);
    return s ? *s : QString();
}

QByteArray BoxValue::toBytes() const {
    auto *b = std::get_if<QByteArray>(&m_data);
    return b ? *b : QByteArray();
}

QList<qint64> BoxValue::toIntList() const {
    auto *l = std::get_if<QList<qint64>>(&m_data);
    return l ? *l : QList<qint64>();
}

QList<double> BoxValue::toDoubleList() const {
    auto *l = std::get_if<QList<double>>(&m_data);
    return l ? *l : QList<double>();
}

QList<bool> BoxValue::toBoolList() const {
    auto *l = std::get_if<QList<bool>>(&m_data);
    return l ? *l : QList<bool>();
}

QStringList BoxValue::toStringList() const {
    if (auto *l = std::get_if<QStringList>(&m_data))
        return *l;
    // A reader accepts an untyped list for a list-valued field as well.
    QStringList out;
    // Items that are not strings become empty strings, so positions are kept: ["a", 5] gives ["a",
    // ""].
    for (const BoxValue &item : toList())
        out.append(item.toString());
    return out;
}

const BoxList &BoxValue::toList() const {
    auto *l = std::get_if<ListPtr>(&m_data);
    return l ? **l : emptyList();
}

const BoxMap &BoxValue::toMap() const {
    auto *m = std::get_if<MapPtr>(&m_data);
    return m ? **m : emptyMap();
}

BoxValue BoxValue::member(QStringView name) const {
    for (const auto &[key, value] : toMap()) {
        // The kind test comes first because std::get throws on another kind. With duplicate names
        // the first in stored order wins.
        if (key.isString() && std::get<QString>(key.m_data) == name)
            return value;
    }
    // A missing name, a stored null and a value that is not a map all look the same to the caller.
    return {};
}

std::shared_ptr<BoxObject> BoxValue::toRecord() const {
    auto *r = std::get_if<std::shared_ptr<BoxObject>>(&m_data);
    return r ? *r : nullptr;
}

BoxDateTime BoxValue::toDateTime() const {
    auto *d = std::get_if<BoxDateTime>(&m_data);
    return d ? *d : BoxDateTime{};
}

QByteArray BoxValue::bigIntDigits() const {
    auto *b = std::get_if<BoxBigInt>(&m_data);
    return b ? b->digits : QByteArray();
}

bool operator==(const BoxValue &a, const BoxValue &b) {
    // Int 1 and Double 1.0 are therefore unequal, and each std::get below is sure of its kind on
    // both sides.
    if (a.m_data.index() != b.m_data.index())
        return false;
    switch (a.type()) {
    case BoxValue::Type::Null:
        return true;
    case BoxValue::Type::Double:
        return sameDouble(std::get<double>(a.m_data), std::get<double>(b.m_data));
    case BoxValue::Type::DoubleList: {
        const auto &x = std::get<QList<double>>(a.m_data);
        const auto &y = std::get<QList<double>>(b.m_data);
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameDouble(x[i], y[i]))
                return false;
        return true;
    }
    case BoxValue::Type::List:
        // Compares the elements, each through this operator; the default branch would compare only
        // the shared pointers' addresses.
        return a.toList() == b.toList();
    case BoxValue::Type::Map:
        // Pairs are compared position by position, so the same members in another order make a
        // different map.
        return a.toMap() == b.toMap();
    case BoxValue::Type::Record: {
        auto x = a.toRecord();
        auto y = b.toRecord();
        // The pointer test settles the same object and two nulls; equals() runs only when both
        // records exist.
        return x == y || (x && y && x->equals(*y));
    }
    default:
        return a.m_data == b.m_data;
    }
}

} // namespace quorix::store

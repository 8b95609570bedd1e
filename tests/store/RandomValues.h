/*
 * Produces random box values and keys from a seed, leaning towards the cases that are hard to
 * store. Scalars come from string(), real() and integer(), and value() combines them into lists,
 * maps and records by calling itself with a greater depth. All draws come from one generator, so
 * each call changes what the following calls return.
 */
#pragma once
// Random box values of every value code, for round-trip tests.

#include "store/BoxObject.h"
#include "store/BoxValue.h"

#include <QRandomGenerator>
#include <limits>

namespace quorix::store::testing {

class RandomValues {
public:
    // The same seed gives the same sequence, so a failing run can be repeated.
    explicit RandomValues(quint32 seed) : m_rng(seed) {}

    QString string() {
        static const char16_t pool[] = u"aZ09_ -\"\\$\n\t日本語中文éß😀\u0000\uFFFF";
        const int n = int(m_rng.bounded(12));
        QString s;
        for (int i = 0; i < n; ++i) {
            // The pool holds a zero character of its own, so its length comes from the array size,
            // less the terminator.
            const int at = int(m_rng.bounded(int(std::size(pool) - 1)));
            // A surrogate pair is added whole when its first half is drawn. A drawn second half is
            // skipped, so the text has no lone halves but may be shorter than n.
            if (QChar::isHighSurrogate(pool[at])) {
                s.append(QChar(pool[at]));
                s.append(QChar(pool[at + 1]));
            } else if (!QChar::isLowSurrogate(pool[at])) {
                s.append(QChar(pool[at]));
            }
        }
        return s;
    }

    double real() {
        switch (m_rng.bounded(8)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return -0.0;
        case 4:
            // The shift leaves 52 bits, which a double holds exactly.
            return double(qint64(m_rng.generate64() >> 12)); // integral but a double
        default:
            // Three draws in eight land here: a number between -0.5 and 0.5 scaled by a power of
            // ten from -20 to 19.
            return (m_rng.generateDouble() - 0.5) * std::pow(10.0, double(m_rng.bounded(40)) - 20);
        }
    }

    qint64 integer() {
        // Integers are exact up to 2^53.
        const qint64 limit = qint64(1) << 53;
        // Draws from 0 to 2^54 - 1 and shifts down, giving -2^53 to 2^53 - 1.
        return qint64(m_rng.bounded(quint64(2 * limit))) - limit;
    }

    BoxValue value(int depth = 0) {
        // From depth 3 on only the first ten kinds are drawn. None of them calls value(), so the
        // nesting ends.
        const int kinds = depth >= 3 ? 10 : 16;
        switch (m_rng.bounded(kinds)) {
        case 0:
            return {};
        case 1:
            return integer();
        case 2:
            return real();
        case 3:
            return m_rng.bounded(2) == 1;
        case 4:
            return string();
        case 5: {
            QByteArray b;
            for (int i = 0, n = int(m_rng.bounded(20)); i < n; ++i)
                b.append(char(m_rng.bounded(256)));
            return BoxValue::fromBytes(b);
        }
        case 6: {
            QList<qint64> l;
            for (int i = 0, n = int(m_rng.bounded(6)); i < n; ++i)
                l.append(integer());
            return BoxValue::fromIntList(l);
        }
        case 7: {
            QList<double> l;
            for (int i = 0, n = int(m_rng.bounded(6)); i < n; ++i)
                l.append(real());
            return BoxValue::fromDoubleList(l);
        }
        case 8: {
            QList<bool> l;
            for (int i = 0, n = int(m_rng.bounded(6)); i < n; ++i)
                l.append(m_rng.bounded(2) == 1);
            return BoxValue::fromBoolList(l);
        }
        case 9: {
            QStringList l;
            for (int i = 0, n = int(m_rng.bounded(5)); i < n; ++i)
                l.append(string());
            return BoxValue(l);
        }
        case 10: {
            BoxList l;
            for (int i = 0, n = int(m_rng.bounded(5)); i < n; ++i)
                l.push_back(value(depth + 1));
            return BoxValue::fromList(std::move(l));
        }
        case 11: {
            // Mostly plain string keys, sometimes anything (repeats and "$" keys included).
            BoxMap m;
            const bool plain = m_rng.bounded(2) == 0;
            for (int i = 0, n = int(m_rng.bounded(6)); i < n; ++i) {
                BoxValue k = plain ? BoxValue(QStringLiteral("k%1").arg(i)) : value(depth + 1);
                m.emplace_back(std::move(k), value(depth + 1));
            }
            return BoxValue::fromMap(std::move(m));
        }
        case 12: {
            RecordFields fields;
            // Field numbers go 0, 3, 6 and so on, leaving gaps that a reader must cope with.
            for (int i = 0, n = int(m_rng.bounded(6)); i < n; ++i)
                fields.emplace_back(quint8(i * 3), value(depth + 1));
            return std::shared_ptr<BoxObject>(
                std::make_shared<GenericRecord>(int(m_rng.bounded(224)), std::move(fields)));
        }
        case 13:
            return BoxValue::fromDateTime({integer(), false, false});
        case 14:
            return BoxValue::fromDateTime({integer(), true, m_rng.bounded(2) == 1});
        default:
            // Thirty more digits put the number far outside 64 bits, whatever integer() gave.
            return BoxValue::fromBigInt(QByteArray::number(integer()) + "123456789012345678901234567890");
        }
    }

    BoxKey key() {
        if (m_rng.bounded(3) == 0)
            return BoxKey(quint32(m_rng.generate()));
        // The number at the end keeps the key from being empty when string() is.
        return BoxKey(string() + QString::number(m_rng.bounded(1000)));
    }

private:
    QRandomGenerator m_rng;
};

} // namespace quorix::store::testing

#include "calls/CallDuration.h"

#include <QLocale>

#include <cmath>

namespace quorix {

QString formatCallDuration(double seconds)
{
    if (!std::isfinite(seconds))
        return QString::number(seconds, 'f', 2);
    // The shortest text that reads back as the same double is the decimal the kit meant;
    // rounding the binary value instead would turn 1.005 into "1.00".
    const QString shortest = QString::number(std::fabs(seconds), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? shortest : shortest.left(dot);
    const QString fraction = dot < 0 ? QString() : shortest.mid(dot + 1);
    qint64 hundredths = whole.toLongLong() * 100 + (fraction + QStringLiteral("00")).left(2).toLongLong();
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5'))
        ++hundredths;
    const QString sign = seconds < 0 && hundredths != 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(hundredths / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

} // namespace quorix

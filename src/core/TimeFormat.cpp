/*
 * Turns a timestamp into a short label by its distance from now, and parses server time text into
 * milliseconds. The static functions do the work from their arguments. The member versions wrap
 * them for QML: one supplies the process clock's time, the other turns the parse exception into 0.
 */
#include "core/TimeFormat.h"

#include "core/Clock.h"
#include "core/ModelRegistry.h"

#include <QDateTime>

#include <stdexcept>

namespace quorix {

namespace {
constexpr qint64 MinuteMs = 60 * 1000;
constexpr qint64 HourMs = 60 * MinuteMs;
constexpr qint64 DayMs = 24 * HourMs;
} // namespace

TimeFormat::TimeFormat(QObject *parent)
    : QObject(parent)
{
}

QString TimeFormat::formatRelativeTime(qint64 timestamp, qint64 nowMs)
{
    // Servers send both seconds and milliseconds; 10 digits covers 2001-2286 in seconds.
    if (QString::number(timestamp).size() == 10)
        timestamp *= 1000;
    // A timestamp ahead of nowMs gives a negative d, which the first branch catches, so a small
    // clock difference still reads "刚刚".
    const qint64 d = nowMs - timestamp;
    // Spans count from the timestamp in whole 24-hour days, not calendar days.
    if (d < MinuteMs)
        return QStringLiteral("刚刚");
    if (d < HourMs)
        return QString::number(d / MinuteMs) + QStringLiteral("分钟前");
    if (d < DayMs)
        return QString::number(d / HourMs) + QStringLiteral("小时前");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timestamp);
    const qint64 days = d / DayMs;
    if (days < 2)
        return QStringLiteral("昨天 ") + local.toString(QStringLiteral("HH:mm"));
    if (days < 7)
        return QString::number(days) + QStringLiteral("天前");
    // Here days is 7 to 29, so the division gives 1 to 4: 20 days reads "2周前".
    if (days < 30)
        return QString::number(days / 7) + QStringLiteral("周前");
    return local.toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 TimeFormat::stringToTimestampMs(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid())
        throw std::invalid_argument("not a time of the form yyyy-MM-dd HH:mm:ss: " + text.toStdString());
    return parsed.toMSecsSinceEpoch();
}

QString TimeFormat::formatRelativeTime(qint64 timestamp) const
{
    return formatRelativeTime(timestamp, Clock::instance()->nowMs());
}

qint64 TimeFormat::toTimestampMs(const QString &text) const
{
    // Qt does not support exceptions passing through the QML engine, so the throw must end here.
    try {
        return stringToTimestampMs(text);
    } catch (const std::invalid_argument &) {
        return 0;
    }
}

TimeFormat *TimeFormat::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<TimeFormat>();
}

} // namespace quorix

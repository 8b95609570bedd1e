// TimeFormat: the time labels of lists ("刚刚", "5分钟前", "昨天 09:30", …) and the parsing
// of server times ("yyyy-MM-dd HH:mm:ss", local time). QML singleton `TimeFormat`; the
// static functions take "now" as an argument so they can be checked against a fixed clock.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class TimeFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit TimeFormat(QObject *parent);

    // timestamp: milliseconds, or seconds when it has exactly 10 decimal digits.
    static QString formatRelativeTime(qint64 timestamp, qint64 nowMs);
    // Throws std::invalid_argument when text is not "yyyy-MM-dd HH:mm:ss".
    static qint64 stringToTimestampMs(const QString &text);

    // Against the process clock (Clock::instance()).
    Q_INVOKABLE QString formatRelativeTime(qint64 timestamp) const;
    // 0 for text that is not a valid time.
    Q_INVOKABLE qint64 toTimestampMs(const QString &text) const;

    // The registry's instance, handed to QML.
    static TimeFormat *create(QQmlEngine *, QJSEngine *);
};

} // namespace quorix

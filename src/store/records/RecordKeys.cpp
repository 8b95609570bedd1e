#include "RecordKeys.h"

namespace quorix::store::RecordKeys {

namespace {

QString owned(const QString &id, qint64 owner) {
    return id + QLatin1Char('_') + QString::number(owner);
}

} // namespace

QString message(const QString &msgId, qint64 owner) {
    return owned(msgId, owner);
}

QString conversation(const QString &groupId, qint64 owner) {
    return owned(groupId, owner);
}

QString callRecord(const QString &msgId, qint64 owner) {
    return owned(msgId, owner);
}

QString moment(qint64 circleId, qint64 owner) {
    return owned(QString::number(circleId), owner);
}

QString moment(const QString &circleId, qint64 owner) {
    return owned(circleId, owner);
}

QString notice(qint64 noticeId, qint64 owner) {
    return owned(QString::number(noticeId), owner);
}

QString contact(qint64 userId, qint64 owner) {
    return owned(QString::number(userId), owner);
}

std::optional<Parts> parse(const QString &key) {
    const qsizetype cut = key.lastIndexOf(QLatin1Char('_'));
    if (cut < 0)
        return std::nullopt;
    const QStringView ownerText = QStringView(key).mid(cut + 1);
    // Only what QString::number writes: an optional minus and digits, nothing else.
    bool ok = false;
    const qint64 owner = ownerText.toLongLong(&ok);
    if (!ok || ownerText != QString::number(owner))
        return std::nullopt;
    return Parts{key.left(cut), owner};
}

QString idOf(const QString &key) {
    const auto parts = parse(key);
    return parts ? parts->id : key;
}

} // namespace quorix::store::RecordKeys

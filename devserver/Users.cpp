/*
 * Reads user and friendship rows, builds the JSON record a client receives for a user, and
 * provides the server's clock. Lookups go through find(), which hides deleted users; require()
 * turns its empty result into a NotFound error. Code that stores or compares times should use
 * nowMs(), so that advanceClock() shifts all of it together.
 */
#include "Users.h"

#include "ApiError.h"
#include "Database.h"
#include "KitSigner.h"

#include <QDateTime>

#include <atomic>

QVariantMap Users::find(qint64 id) const {
    return m_db.row(QStringLiteral("SELECT * FROM users WHERE id = ? AND deleted = 0"), {id});
}

QVariantMap Users::require(qint64 id) const {
    QVariantMap u = find(id);
    if (u.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("用户不存在")};
    return u;
}

// Looks at one direction only, the row in which a lists b, and counts it only while b is not
// deleted. Swapping the arguments asks a different question.
bool Users::areFriends(qint64 a, qint64 b) const {
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM friends f JOIN users u ON u.id = f.friend_id "
                                      "WHERE f.user_id = ? AND f.friend_id = ? AND u.deleted = 0"),
                       {a, b})
               .toInt() > 0;
}

QString Users::remarkFor(qint64 viewer, qint64 other) const {
    return m_db
        .scalar(QStringLiteral("SELECT friend_name FROM friends WHERE user_id = ? AND friend_id = ?"),
                {viewer, other})
        .toString();
}

// Expects a full users row: a missing column does not fail but becomes 0 or an empty string. The
// signed name is mobile, underscore, id, so mobile "555" with id 7 signs "555_7"; without a signer
// userSign is empty. activeStatus and level are fixed at 1.
QJsonObject Users::userInfo(const QVariantMap &u) const {
    const qint64 id = u.value(QStringLiteral("id")).toLongLong();
    const QString mobile = u.value(QStringLiteral("mobile")).toString();
    // A fresh signature with every user record, so a client that reloads it
    // never holds an expired one for long.
    const QString sign = m_signer ? m_signer->issue(mobile + QLatin1Char('_') + QString::number(id),
                                                    QDateTime::currentSecsSinceEpoch())
                                  : QString();
    QJsonObject o;
    o.insert(QStringLiteral("balance"), u.value(QStringLiteral("balance")).toDouble());
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("mobile"), mobile);
    o.insert(QStringLiteral("userName"), u.value(QStringLiteral("user_name")).toString());
    o.insert(QStringLiteral("realName"), u.value(QStringLiteral("real_name")).toString());
    o.insert(QStringLiteral("trcSdkAppId"), KitSigner::kAppId);
    o.insert(QStringLiteral("userSign"), sign);
    o.insert(QStringLiteral("chatNumber"), u.value(QStringLiteral("chat_number")).toString());
    o.insert(QStringLiteral("avatar"), u.value(QStringLiteral("avatar")).toString());
    o.insert(QStringLiteral("signature"), u.value(QStringLiteral("signature")).toString());
    o.insert(QStringLiteral("activeStatus"), 1);
    o.insert(QStringLiteral("delFlag"), u.value(QStringLiteral("deleted")).toInt());
    o.insert(QStringLiteral("level"), 1);
    o.insert(QStringLiteral("userDeviceId"), QJsonValue::Null);
    return o;
}

// Formats in the server's local time zone, and the text carries no offset.
QString Users::timeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// How far the server's clock was moved ahead (advanceClock); only ever grows.
std::atomic<qint64> s_clockAheadMs{0};
} // namespace

qint64 Users::nowMs() {
    return QDateTime::currentMSecsSinceEpoch() + s_clockAheadMs.load();
}

// Zero and negative steps are ignored, so the offset cannot shrink. Moving ahead by
// PushHub::KeepMs + 1 (604,800,001 ms) makes a push stored just before count as expired at the
// next connection.
void Users::advanceClock(qint64 ms) {
    if (ms > 0)
        s_clockAheadMs += ms;
}

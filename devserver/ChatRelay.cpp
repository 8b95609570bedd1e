/*
 * Takes a chat frame from a signed-in connection through parsing, checks, storage and push.
 * handleFrame passes the two chat codes to deliver, which checks fields, group, membership and the
 * group type's own rule before it stores anything. The message row, the unread counts and the
 * group's last time change in one transaction, and the stored message is pushed after the commit,
 * so no device shows something a rollback took away. freshMessageId supplies ids that deliver will
 * not mistake for a resend.
 */
#include "ChatRelay.h"

#include "ApiError.h"
#include "Chat.h"
#include "Database.h"
#include "JsonBody.h"
#include "PushHub.h"
#include "Users.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcChat, "quorix.devserver.chat")

namespace {
// A member who just left may still announce it; the client sends that notice
// after the server confirmed the leave.
constexpr qint64 kLeaveGraceMs = 2 * 60 * 1000;
constexpr int kMaxIdLength = 64;
} // namespace

ChatRelay::ChatRelay(Database &db, Users &users, Chat &chat, PushHub &hub)
    : m_db(db), m_users(users), m_chat(chat), m_hub(hub) {}

// A refused sender gets no answer from here; the outcome goes to the log. The exception is
// NotFriend, for which deliver itself pushes "440".
void ChatRelay::handleFrame(qint64 userId, const QByteArray &frame) {
    const QJsonDocument doc = QJsonDocument::fromJson(frame);
    if (!doc.isObject()) {
        qCInfo(lcChat) << "ignored a frame that is not a JSON object from user" << userId;
        return;
    }
    const QJsonObject o = doc.object();
    const QString code = o.value(QStringLiteral("code")).toString();
    if (code == QLatin1String("Chatting") || code == QLatin1String("LaunchGroup")) {
        if (!o.value(QStringLiteral("message")).isObject())
            return;
        const Outcome out = deliver(userId, o.value(QStringLiteral("message")).toObject(), code);
        // A resend counts as success. The logged number is the position in Outcome, so 2 is
        // NotFriend and 6 is Invalid.
        if (out != Outcome::Delivered && out != Outcome::Duplicate)
            qCInfo(lcChat) << "message from user" << userId << "not delivered:" << static_cast<int>(out);
    }
    // "ping" and unknown kinds need no answer: the client's heartbeat only
    // keeps the connection busy.
}

QString ChatRelay::freshMessageId(qint64 senderId) {
    // With the clock at 5000 and 5000 already issued, the search starts at 5001; if this sender
    // has a stored message 5001, the result is 5002. The query matters after a restart, when
    // m_lastIssuedId is 0 again.
    qint64 candidate = std::max(Users::nowMs(), m_lastIssuedId + 1);
    while (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE user_id = ? AND id = ?"),
                       {senderId, QString::number(candidate)})
               .toLongLong() > 0)
        ++candidate;
    m_lastIssuedId = candidate;
    return QString::number(candidate);
}

ChatRelay::Outcome ChatRelay::deliver(qint64 senderId, const QJsonObject &message, const QString &code) {
    const JsonBody m(message);
    QString id;
    QString groupId;
    int messageType = 0;
    int contentType = 0;
    try {
        id = m.string(QStringLiteral("id"));
        groupId = m.string(QStringLiteral("chatGroupId"));
        messageType = static_cast<int>(m.integer(QStringLiteral("messageType")));
        contentType = static_cast<int>(m.integer(QStringLiteral("contentType")));
        if (m.integer(QStringLiteral("userId")) != senderId)
            return Outcome::Invalid; // nobody speaks for someone else
        // Read for the check alone. The INSERT below reads it again outside this try, where an
        // ApiError would leave deliver instead of becoming Invalid.
        m.integer(QStringLiteral("platFrom"), 1);
    } catch (const ApiError &) {
        return Outcome::Invalid;
    }
    if (id.isEmpty() || id.size() > kMaxIdLength)
        return Outcome::Invalid;
    const QJsonValue content = message.value(QStringLiteral("content"));

    const QVariantMap g = m_chat.group(groupId);
    if (g.isEmpty())
        return Outcome::NoGroup;
    const int groupType = g.value(QStringLiteral("group_type")).toInt();
    const qint64 creator = g.value(QStringLiteral("create_user")).toLongLong();
    const bool leaveNotice =
        messageType == 0 &&
        content.toObject().value(QStringLiteral("sysMsgType")).toString() == QLatin1String("quitGroup");
    // The whole row is read, active or not, because left_ms decides about someone who has left. A
    // missing row reads as active 0.
    const QVariantMap membership =
        m_db.row(QStringLiteral("SELECT * FROM group_members WHERE group_id = ? AND user_id = ?"),
                 {groupId, senderId});
    const bool active = membership.value(QStringLiteral("active")).toInt() == 1;
    // With left_ms at 1000000 the notice is accepted while the clock is below 1120000.
    const bool justLeft =
        !membership.isEmpty() && !active && leaveNotice &&
        Users::nowMs() - membership.value(QStringLiteral("left_ms")).toLongLong() < kLeaveGraceMs;
    if (!active && !justLeft)
        return Outcome::NotMember;

    QList<qint64> members = m_chat.activeMembers(groupId);
    // Only someone who really just left may still say so in a restricted group;
    // a member cannot slip a message past the restriction by dressing it up.
    if (groupType == 1 && g.value(QStringLiteral("group_status")).toInt() != 0 && senderId != creator &&
        !justLeft)
        return Outcome::Restricted;
    if (groupType != 1) {
        // Both sides of a one-to-one chat, also one who left it by deleting the friend.
        QList<qint64> pair;
        for (const QVariantMap &row :
             m_db.rows(QStringLiteral("SELECT user_id FROM group_members WHERE group_id = ?"), {groupId}))
            pair.append(row.value(QStringLiteral("user_id")).toLongLong());
        // Friends::deleteFriend sets the deleter inactive, so they were already refused as
        // NotMember; the friend who stayed gets this far. Their message goes back to their own
        // devices under "440" and is not stored.
        for (qint64 other : std::as_const(pair)) {
            if (other != senderId && !m_users.areFriends(senderId, other)) {
                m_hub.push(senderId, QStringLiteral("440"), message);
                return Outcome::NotFriend;
            }
        }
        // Friends again: a message brings the one who left back in, from a fresh start.
        m_db.run(
            QStringLiteral("UPDATE group_members SET active = 1, unread = 0, left_ms = 0 WHERE group_id = ? "
                           "AND active = 0"),
            {groupId});
        // Read again, since the update may have brought someone back who must now get the message.
        members = m_chat.activeMembers(groupId);
    }

    const QVariantMap sender = m_users.find(senderId);
    // Fields the client sent pass through unless replaced here. Name, avatar and mobile come from
    // the user record, so a sender cannot choose how they appear to others.
    QJsonObject out = message;
    out.insert(QStringLiteral("userName"), sender.value(QStringLiteral("user_name")).toString());
    out.insert(QStringLiteral("userAvatar"), sender.value(QStringLiteral("avatar")).toString());
    out.insert(QStringLiteral("mobile"), sender.value(QStringLiteral("mobile")).toString());
    if (!out.value(QStringLiteral("timestamp")).isDouble())
        out.insert(QStringLiteral("timestamp"), Users::nowMs());
    if (groupType == 1) {
        out.insert(QStringLiteral("groupType"), 1);
        out.insert(QStringLiteral("groupName"), g.value(QStringLiteral("name")).toString());
        out.insert(QStringLiteral("groupAvatar"), g.value(QStringLiteral("avatar")).toString());
        out.insert(QStringLiteral("memberCounts"), static_cast<int>(members.size()));
    } else {
        out.insert(QStringLiteral("groupType"), groupType);
        out.insert(QStringLiteral("memberCounts"), 2);
    }

    const qint64 now = Users::nowMs();
    // Objects and arrays are stored as compact JSON and strings as they are. Anything else, such
    // as a number, gives a null string, which Database::run stores as ''.
    const QString stored =
        content.isObject()
            ? QString::fromUtf8(QJsonDocument(content.toObject()).toJson(QJsonDocument::Compact))
        : content.isArray()
            ? QString::fromUtf8(QJsonDocument(content.toArray()).toJson(QJsonDocument::Compact))
            : content.toString();
    Transaction tx(m_db);
    // UNIQUE(user_id, id) makes a resend affect 0 rows. Ids count per sender, so two users may use
    // the same one, but an id a sender has used is taken in all their groups.
    const int inserted =
        m_db.run(QStringLiteral(
                     "INSERT OR IGNORE INTO messages (id, group_id, user_id, message_type, content_type, "
                     "content, plat_from, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, groupId, senderId, messageType, contentType, stored,
                  static_cast<int>(m.integer(QStringLiteral("platFrom"), 1)), now})
            .numRowsAffected();
    if (inserted == 0) {
        tx.commit();
        // Already stored: confirm to the sender's devices only, count nothing twice.
        m_hub.push(senderId, code, out);
        return Outcome::Duplicate;
    }
    m_db.run(
        QStringLiteral("UPDATE group_members SET unread = unread + 1 WHERE group_id = ? AND active = 1 AND "
                       "user_id <> ?"),
        {groupId, senderId});
    m_db.run(QStringLiteral("UPDATE chat_groups SET last_ms = ? WHERE id = ?"), {now, groupId});
    tx.commit();

    // activeMembers leaves out someone who just left, yet their devices have to see their own
    // notice.
    QList<qint64> recipients = members;
    if (!recipients.contains(senderId))
        recipients.append(senderId);
    m_hub.pushAll(recipients, code, out);
    return Outcome::Delivered;
}

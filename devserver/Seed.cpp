/*
 * Fills a database that has no users with a small connected demo world, inside one transaction.
 * The accounts come first, because the ids they return feed the friendships, chats, moments and
 * comments that follow. Most data goes through the server's own parts, but chat messages are
 * written as plain rows by a local helper, with times and ids drawn from two counters in the
 * loader. The order of the account list matters, since people are picked from it by position.
 */
#include "Seed.h"

#include "Accounts.h"
#include "Chat.h"
#include "Database.h"
#include "Files.h"
#include "Friends.h"
#include "Groups.h"
#include "Moments.h"
#include "Notices.h"
#include "Users.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// A soft two-colour disc: enough to tell avatars apart without shipping files.
QByteArray generatedPicture(int w, int h, QColor a, QColor b, bool disc) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // t runs along the diagonal, from 0 at the top left to just under 1 at the bottom
            // right. At the centre of a 96 by 96 picture it is (0.5 + 0.5) / 2 = 0.5, an even mix
            // of both colours.
            const double t = (double(x) / w + double(y) / h) / 2.0;
            QColor c =
                QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                                 a.blueF() * (1 - t) + b.blueF() * t);
            if (disc) {
                const double dx = x - w / 2.0, dy = y - h / 2.0;
                // The radius depends on the width alone: 24 pixels for a 96 pixel wide avatar.
                if (std::sqrt(dx * dx + dy * dy) < w / 4.0)
                    c = c.lighter(160);
            }
            img.setPixel(x, y, c.rgb());
        }
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // The format has to be named, as a buffer has no file name to derive it from.
    img.save(&buf, "PNG");
    return out;
}

// Writes the message row and also keeps the chat's summary in step: the time of its last message
// and the unread count of each active member but the sender. last_ms is overwritten without a
// comparison, so the messages of one chat must be added in time order.
void message(Database &db, const QString &groupId, qint64 sender, int type, int contentType,
             const QJsonObject &content, qint64 ms, const QString &id) {
    db.run(QStringLiteral(
               "INSERT INTO messages (id, group_id, user_id, message_type, content_type, content, plat_from, "
               "created_ms) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
           {id, groupId, sender, type, contentType,
            QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)), ms});
    db.run(QStringLiteral("UPDATE chat_groups SET last_ms = ? WHERE id = ?"), {ms, groupId});
    db.run(QStringLiteral("UPDATE group_members SET unread = unread + 1 WHERE group_id = ? AND active = 1 "
                          "AND user_id <> ?"),
           {groupId, sender});
}

QJsonObject text(const QString &t) {
    QJsonObject o;
    o.insert(QStringLiteral("text"), t);
    return o;
}
} // namespace

// Built on the first call and then shared. loadDemo() reads the ids of seven people by index, so
// the list must keep at least seven entries, and reordering it changes who says what.
const QList<Seed::DemoAccount> &Seed::demoAccounts() {
    static const QList<DemoAccount> accounts = {
        {"13800000001", u"张伟"}, {"13800000002", u"李娜"}, {"13800000003", u"王芳"},
        {"13800000004", u"刘洋"}, {"13800000005", u"陈静"}, {"13800000006", u"杨磊"},
        {"13800000007", u"赵敏"},
    };
    return accounts;
}

bool Seed::hasDemo(Database &db) {
    // Looks only for the mobile number of the first demo account, so changing that number makes
    // databases seeded earlier look as if they had no demo.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE mobile = ?"),
                     {QString::fromLatin1(demoAccounts().first().mobile)})
               .toInt() > 0;
}

bool Seed::loadDemo(const Parts &p, const QString &baseUrl) {
    // Counts rows flagged as deleted too, so a database that has ever kept a user row is left
    // alone.
    if (p.db.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt() > 0)
        return false;
    Transaction tx(p.db);
    // Picture messages store the full URL, so they keep the base address given here even if the
    // server later runs under another one.
    const QString prefix = baseUrl + QString::fromLatin1(Files::kDownloadPrefix);
    // The avatar loop indexes this with i directly, so each demo account needs a colour of its
    // own. The second colour wraps round: for i = 5 it is (5 + 3) % 7 = 1.
    const QColor palette[] = {QColor(0x09, 0xC0, 0x5C), QColor(0x3B, 0x82, 0xF6), QColor(0xF5, 0x9E, 0x0B),
                              QColor(0xEF, 0x44, 0x44), QColor(0x8B, 0x5C, 0xF6), QColor(0x14, 0xB8, 0xA6),
                              QColor(0xEC, 0x48, 0x99)};
    QList<qint64> ids;
    int i = 0;
    for (const DemoAccount &a : demoAccounts()) {
        const QString avatar =
            prefix + p.files.store(generatedPicture(96, 96, palette[i], palette[(i + 3) % 7], true),
                                   QStringLiteral("avatar.png"), QStringLiteral("userAvatars"), 0);
        ids.append(p.accounts.createUser(QString::fromLatin1(a.mobile), QString::fromUtf16(a.name),
                                         QString::fromLatin1(kDemoPassword), avatar));
        ++i;
    }
    auto picture = [&](int n) {
        return prefix + p.files.store(generatedPicture(480, 320, palette[n % 7], palette[(n + 2) % 7], false),
                                      QStringLiteral("photo.png"), QStringLiteral("chattingFiles"), 0);
    };

    const qint64 u1 = ids[0], u2 = ids[1], u3 = ids[2], u4 = ids[3], u5 = ids[4], u6 = ids[5], u7 = ids[6];
    // u7 is left out on purpose of this list: that account has the open friend request to u1
    // below.
    for (qint64 f : {u2, u3, u4, u5, u6})
        p.friends.befriend(u1, f);
    p.friends.befriend(u2, u3);
    p.friends.befriend(u2, u4);
    p.friends.befriend(u3, u5);
    p.db.run(QStringLiteral("INSERT INTO friend_requests (from_id, to_id, description, status, created_ms) "
                            "VALUES (?, ?, ?, 0, ?)"),
             {u7, u1, QStringLiteral("我是赵敏，想加你为好友"), Users::nowMs()});

    // The clock starts three hours back and moves seven minutes per message. The 15 messages below
    // end 105 minutes after the start, 75 minutes before now; from the 26th on, times would lie in
    // the future.
    qint64 t = Users::nowMs() - 3 * 3600 * 1000;
    auto next = [&t] { return t += 7 * 60 * 1000; };
    // Message ids are decimal milliseconds like the clients' own, so that key order (which the
    // clients' caches list messages by) is time order, also next to messages sent later.
    const qint64 firstId = t;
    int n = 0;
    // Ids grow by one, not by seven minutes, but they rise in the same order as the times. next()
    // and id() change separate variables, so it does not matter which argument of a call is
    // evaluated first.
    auto id = [&n, firstId] { return QString::number(firstId + ++n); };

    const QString c12 = p.chat.createSingleChat(u1, u2);
    message(p.db, c12, u2, 1, 1, text(QStringLiteral("周末有空一起吃饭吗？")), next(), id());
    message(p.db, c12, u1, 1, 1, text(QStringLiteral("好啊，周六中午怎么样？")), next(), id());
    QJsonObject img;
    img.insert(QStringLiteral("fullPath"), picture(1));
    message(p.db, c12, u2, 1, 2, img, next(), id());
    message(p.db, c12, u2, 1, 1, text(QStringLiteral("就去这家，环境不错")), next(), id());

    const QString c13 = p.chat.createSingleChat(u1, u3);
    QJsonObject trade;
    trade.insert(QStringLiteral("tradeCode"), QStringLiteral("RB202612150001"));
    QJsonObject envelope = text(QStringLiteral("恭喜发财，大吉大利"));
    envelope.insert(QStringLiteral("tradeRecord"), trade);
    envelope.insert(QStringLiteral("fromUserId"), u3);
    envelope.insert(QStringLiteral("fromUserName"), QStringLiteral("王芳"));
    message(p.db, c13, u3, 1, 1, text(QStringLiteral("生日快乐！")), next(), id());
    message(p.db, c13, u3, 1, 7, envelope, next(), id());

    const QString hiking = p.groups.launch(u1, QStringLiteral("周末爬山群"), picture(3), {u2, u3, u4});
    message(p.db, hiking, u1, 0, 1, text(QStringLiteral("张伟发起了群聊")), next(), id());
    message(p.db, hiking, u4, 1, 1, text(QStringLiteral("这周去香山吧")), next(), id());
    QJsonObject view;
    view.insert(QStringLiteral("fullPath"), picture(4));
    message(p.db, hiking, u2, 1, 2, view, next(), id());
    message(p.db, hiking, u1, 1, 7, envelope, next(), id());
    // Uses content type 7 like the envelope, but with message type 0 and the receiver's fields in
    // place of the greeting and trade record.
    QJsonObject taken;
    taken.insert(QStringLiteral("receiveUserId"), u3);
    taken.insert(QStringLiteral("receiveUser"), QStringLiteral("王芳"));
    taken.insert(QStringLiteral("fromUserId"), u1);
    taken.insert(QStringLiteral("fromUserName"), QStringLiteral("张伟"));
    message(p.db, hiking, u3, 0, 7, taken, next(), id());
    message(p.db, hiking, u3, 1, 1, text(QStringLiteral("谢谢张伟！周六早上八点山脚见")), next(), id());

    const QString office = p.groups.launch(u2, QStringLiteral("公司公告群"), picture(5), {u1, u3, u5});
    message(p.db, office, u2, 0, 1, text(QStringLiteral("李娜发起了群聊")), next(), id());
    QJsonObject restrict = text(QStringLiteral("已经将该群组的设置更改为只允许管理员向该群组发送消息"));
    restrict.insert(QStringLiteral("chatGroupStatus"), true);
    message(p.db, office, u2, 0, 1, restrict, next(), id());
    message(p.db, office, u2, 1, 1, text(QStringLiteral("下周一上午九点全员例会")), next(), id());
    // Puts the group into the state announced by the message with chatGroupStatus. message() does
    // not look at the status, so the posts above are unaffected.
    p.db.run(QStringLiteral("UPDATE chat_groups SET group_status = 2 WHERE id = ?"), {office});

    const qint64 m1 =
        p.moments.publish(u2, QStringLiteral("今天天气真好，出去走走 🌞"), {picture(6), picture(7)});
    const qint64 m2 = p.moments.publish(u3, QStringLiteral("新学的菜，味道还不错"), {picture(8)});
    p.moments.publish(u1, QStringLiteral("第一次用 Quorix，打个卡"), {});
    p.moments.setLike(m1, u1, true);
    p.moments.setLike(m1, u3, true);
    p.moments.setLike(m2, u1, true);
    // The last argument is 0 for a comment on the moment itself; u2's reply passes u1, whom it
    // answers.
    p.moments.addComment(m1, u1, QStringLiteral("拍得真好看！"), 0);
    p.moments.addComment(m1, u2, QStringLiteral("谢谢～"), u1);
    p.moments.addComment(m2, u5, QStringLiteral("看起来很好吃"), 0);

    p.notices.post(1, QStringLiteral("欢迎使用 Quorix"), QStringLiteral("这是一个演示账号，数据均为示例。"),
                   {});
    p.notices.post(
        2, QStringLiteral("系统维护公告"),
        QStringLiteral("<h3>系统维护公告</h3><p>本周日凌晨 2:00–4:00 进行例行维护，期间消息可能延迟。</p>"),
        {});
    Q_UNUSED(u6);
    tx.commit();
    return true;
}

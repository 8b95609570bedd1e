/*
 * Handles the account requests of the development server: a mobile number is proved with a
 * text-message code, registered, and then exchanged with a password for a session token. Codes,
 * users and token digests live in the database and link the requests to each other, while failed
 * sign-ins are counted in memory. Handlers report refusals by throwing ApiError and otherwise
 * return an ApiReply. Changing the password or logging off ends the user's sessions, both the
 * stored tokens and the connections held by the push hub.
 */
#include "Accounts.h"

#include "ApiError.h"
#include "Database.h"
#include "PasswordHasher.h"
#include "PushHub.h"
#include "Users.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcAccounts, "quorix.devserver.accounts")

namespace {
// The limits count different things: codes are limited per mobile, wrong entries per code, and
// failed sign-ins per mobile within the login window.
constexpr qint64 kSmsIntervalMs = 60LL * 1000;
constexpr int kSmsPerDay = 10;
constexpr int kCodeAttempts = 5;
constexpr int kLoginAttempts = 10;
constexpr qint64 kLoginWindowMs = 15LL * 60 * 1000;
} // namespace

// Keeps references to the database, the users and the hub, so all three must outlive this object.
Accounts::Accounts(Database &db, Users &users, PushHub &hub, QString fixedSmsCode)
    : m_db(db), m_users(users), m_hub(hub), m_fixedSmsCode(std::move(fixedSmsCode)) {}

// The routes marked Open are those a client needs before it has a session. The rest take the
// router's default access, and their handlers work with r.userId or r.token. The handlers capture
// this, so the object must live as long as the router can call them.
void Accounts::registerRoutes(Router &router) {
    using A = Router::Access;
    router.post(
        QStringLiteral("/corvale/sys/checkMobile"), [this](ApiRequest &r) { return checkMobile(r); },
        A::Open);
    router.post(
        QStringLiteral("/corvale/sys/senMobileSMS"), [this](ApiRequest &r) { return sendSms(r); }, A::Open);
    router.post(
        QStringLiteral("/corvale/sys/register"), [this](ApiRequest &r) { return registerUser(r); }, A::Open);
    router.post(
        QStringLiteral("/corvale/sys/login"), [this](ApiRequest &r) { return login(r); }, A::Open);
    router.post(QStringLiteral("/corvale/sys/logout"), [this](ApiRequest &r) { return logout(r); });
    router.post(QStringLiteral("/corvale/imUser/getUserAccountInfo"),
                [this](ApiRequest &r) { return accountInfo(r); });
    router.post(QStringLiteral("/corvale/imUser/updateUserInfo"),
                [this](ApiRequest &r) { return updateInfo(r); });
    router.post(QStringLiteral("/corvale/imUser/updateUserPassword"),
                [this](ApiRequest &r) { return updatePassword(r); });
    router.post(QStringLiteral("/corvale/sys/LogOff"), [this](ApiRequest &r) { return logOff(r); });
}

// Looks the token up by its digest, as login stores nothing else. An unknown or expired token and
// one of a logged-off user all give no row, and so 0.
qint64 Accounts::authenticate(const QString &token) {
    const QVariantMap row =
        m_db.row(QStringLiteral("SELECT t.user_id FROM tokens t JOIN users u ON u.id = t.user_id "
                                "WHERE t.token_hash = ? AND t.expires_ms > ? AND u.deleted = 0"),
                 {PasswordHasher::tokenDigest(token), Users::nowMs()});
    return row.isEmpty() ? 0 : row.value(QStringLiteral("user_id")).toLongLong();
}

// Accepts eleven digits starting with 1 and returns the trimmed text, so that codes and users are
// stored and looked up under the same form.
QString Accounts::requireMobile(const JsonBody &body) {
    static const QRegularExpression re(QStringLiteral("^1\\d{10}$"));
    const QString mobile = body.string(QStringLiteral("mobile")).trimmed();
    if (!re.match(mobile).hasMatch())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入正确的手机号")};
    return mobile;
}

// The length is counted in UTF-16 units; 8 and 16 are both allowed.
void Accounts::requirePasswordRule(const QString &password) {
    if (password.size() < 8 || password.size() > 16)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入包含字母和数字的8-16位密码")};
}

// Neither the mobile nor the password rule is checked here; registerUser does that before calling.
// The name fills both user_name and real_name, of which updateInfo later changes only the first.
qint64 Accounts::createUser(const QString &mobile, const QString &name, const QString &password,
                            const QString &avatar) {
    const QByteArray salt = PasswordHasher::newSalt();
    const QByteArray hash = PasswordHasher::hash(password, salt);
    const qint64 now = Users::nowMs();
    // A taken chat number leads to another draw. After 20 draws the call throws, and registerUser
    // then never reaches its commit.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The upper bound is exclusive, so the number runs from 10000000 to 99999998 and has eight
        // digits in every case.
        const QString chatNumber =
            QStringLiteral("qx%1").arg(QRandomGenerator::system()->bounded(10000000, 99999999));
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE chat_number = ?"), {chatNumber})
                .toInt())
            continue;
        return m_db.insert(
            QStringLiteral("INSERT INTO users (mobile, user_name, real_name, avatar, chat_number, salt, "
                           "pw_hash, created_ms, seen_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {mobile, name, name, avatar, chatNumber, salt, hash, now, now});
    }
    throw ApiError{ApiCode::Refused, QStringLiteral("注册失败，请重试")};
}

// Returns the newest code even if it is used or expired, and an empty string when the mobile has
// none.
QString Accounts::lastSmsCode(const QString &mobile) {
    return m_db
        .scalar(QStringLiteral("SELECT code FROM sms_codes WHERE mobile = ? ORDER BY id DESC LIMIT 1"),
                {mobile})
        .toString();
}

// An early answer for the sign-up form; registerUser repeats the test inside its transaction,
// since the number can be taken in between. Logged-off accounts do not match, because logOff
// rewrites their mobile.
ApiReply Accounts::checkMobile(ApiRequest &r) {
    const QString mobile = requireMobile(r.body);
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE mobile = ?"), {mobile}).toInt())
        throw ApiError{ApiCode::Conflict, QStringLiteral("该手机号已注册")};
    return ApiReply::ok();
}

ApiReply Accounts::sendSms(ApiRequest &r) {
    const QString mobile = requireMobile(r.body);
    const qint64 now = Users::nowMs();
    const QVariantMap last =
        m_db.row(QStringLiteral("SELECT created_ms FROM sms_codes WHERE mobile = ? ORDER BY id DESC LIMIT 1"),
                 {mobile});
    // After a code at 12:00:00 a request at 12:00:59 is refused and one at 12:01:00 passes.
    if (!last.isEmpty() && now - last.value(QStringLiteral("created_ms")).toLongLong() < kSmsIntervalMs)
        throw ApiError{ApiCode::TooManyRequests, QStringLiteral("发送过于频繁，请稍后再试")};
    // A sliding 24 hours and not a calendar day: with ten codes in it, the next is possible once
    // the oldest is a full 24 hours old.
    const int today =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM sms_codes WHERE mobile = ? AND created_ms > ?"),
                    {mobile, now - 24LL * 3600 * 1000})
            .toInt();
    if (today >= kSmsPerDay)
        throw ApiError{ApiCode::TooManyRequests, QStringLiteral("今日验证码次数已用完")};

    // Padding keeps small numbers at six digits, 42 becoming "000042". registerUser accepts six
    // digits only, so a fixed code has to have that form too.
    const QString code = m_fixedSmsCode.isEmpty()
                             ? QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(0, 1000000), 6,
                                                        10, QLatin1Char('0'))
                             : m_fixedSmsCode;
    // Older rows stay, because both limits above are computed from them. registerUser reads only
    // the newest, so a new code replaces the earlier one.
    m_db.run(
        QStringLiteral("INSERT INTO sms_codes (mobile, code, created_ms, expires_ms) VALUES (?, ?, ?, ?)"),
        {mobile, code, now, now + kCodeLifetimeMs});
    // There is no text-message gateway here: the log is the phone.
    qCInfo(lcAccounts).noquote() << "SMS code for" << mobile << "is" << code;
    return ApiReply::ok(QJsonValue(), QStringLiteral("验证码已发送"));
}

// The form of the input is checked before the transaction opens, so a code that is not six digits
// costs no attempt.
ApiReply Accounts::registerUser(ApiRequest &r) {
    const QString name = r.body.string(QStringLiteral("userName")).trimmed();
    const QString mobile = requireMobile(r.body);
    const QString password = r.body.string(QStringLiteral("password"));
    const QString code = r.body.string(QStringLiteral("validateCode")).trimmed();
    if (name.isEmpty() || name.size() > 32)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入您的昵称")};
    requirePasswordRule(password);
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!sixDigits.match(code).hasMatch())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("验证码错误")};

    // Holds the test for the mobile, the marking of the code and the new user together, so a code
    // is not spent on a registration that fails.
    Transaction tx(m_db);
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE mobile = ?"), {mobile}).toInt())
        throw ApiError{ApiCode::Conflict, QStringLiteral("该手机号已注册")};
    const QVariantMap sms =
        m_db.row(QStringLiteral("SELECT id, code, expires_ms, used, failures FROM sms_codes WHERE mobile = ? "
                                "ORDER BY id DESC LIMIT 1"),
                 {mobile});
    // After five wrong entries the code is dead, and the right one is refused as well until a new
    // code is sent.
    if (sms.isEmpty() || sms.value(QStringLiteral("used")).toInt() ||
        sms.value(QStringLiteral("expires_ms")).toLongLong() < Users::nowMs() ||
        sms.value(QStringLiteral("failures")).toInt() >= kCodeAttempts)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("验证码已失效，请重新获取")};
    if (sms.value(QStringLiteral("code")).toString() != code) {
        m_db.run(QStringLiteral("UPDATE sms_codes SET failures = failures + 1 WHERE id = ?"),
                 {sms.value(QStringLiteral("id"))});
        // Committed before the throw, or the raised failure count would be lost and the limit on
        // attempts would never take effect.
        tx.commit();
        throw ApiError{ApiCode::BadRequest, QStringLiteral("验证码错误")};
    }
    m_db.run(QStringLiteral("UPDATE sms_codes SET used = 1 WHERE id = ?"), {sms.value(QStringLiteral("id"))});
    createUser(mobile, name, password);
    tx.commit();
    return ApiReply::ok(QJsonValue(), QStringLiteral("注册成功"));
}

// Counts failures under the mobile as typed, whether or not such a user exists. A success clears
// the count and creates a further token; the user's other sessions stay open.
ApiReply Accounts::login(ApiRequest &r) {
    const QString mobile = r.body.string(QStringLiteral("mobile")).trimmed();
    const QString password = r.body.string(QStringLiteral("password"));
    const qint64 now = Users::nowMs();
    // Only entries whose window has passed are dropped, so the cleanup does not give back attempts
    // to a mobile still being counted.
    if (m_loginFailures.size() > 10000) {
        // Bound the memory a spray of made-up numbers can take.
        m_loginFailures.removeIf([now](const auto &it) { return now - it.value().sinceMs > kLoginWindowMs; });
    }
    // A mobile seen for the first time gets an entry with sinceMs 0, which the next test takes as
    // long past and restarts at now. The reference holds until the entry is removed below; nothing
    // may be inserted into the hash before that.
    Failures &failures = m_loginFailures[mobile];
    // The window is fixed at its first attempt and is not extended by later ones. Ten failures by
    // 12:05 in a window begun at 12:00 block the mobile until just after 12:15.
    if (now - failures.sinceMs > kLoginWindowMs)
        failures = Failures{0, now};
    // Checked before the password, so guessing stays slow even with the right one.
    if (failures.count >= kLoginAttempts)
        throw ApiError{ApiCode::TooManyRequests, QStringLiteral("尝试次数过多，请稍后再试")};
    const QVariantMap u =
        m_db.row(QStringLiteral("SELECT * FROM users WHERE mobile = ? AND deleted = 0"), {mobile});
    // An unknown mobile and a wrong password get the same reply, which does not tell whether the
    // number is registered.
    if (u.isEmpty() || !PasswordHasher::verify(password, u.value(QStringLiteral("salt")).toByteArray(),
                                               u.value(QStringLiteral("pw_hash")).toByteArray())) {
        ++failures.count;
        throw ApiError{ApiCode::BadRequest, QStringLiteral("手机号或密码错误")};
    }
    // Ends the life of the failures reference, so it must not be used from here on.
    m_loginFailures.remove(mobile);
    const qint64 id = u.value(QStringLiteral("id")).toLongLong();
    const QString token = PasswordHasher::newToken();
    // Housekeeping for all users: authenticate ignores expired rows anyway, and this keeps the
    // table from growing with them.
    m_db.run(QStringLiteral("DELETE FROM tokens WHERE expires_ms <= ?"), {now});
    // Only the digest is stored: a copy of the database hands out no session.
    m_db.run(QStringLiteral("INSERT INTO tokens (token_hash, user_id, expires_ms) VALUES (?, ?, ?)"),
             {PasswordHasher::tokenDigest(token), id, now + kTokenLifetimeMs});
    m_db.run(QStringLiteral("UPDATE users SET seen_ms = ? WHERE id = ?"), {now, id});
    QJsonObject data;
    // The reply is the one place where the client gets the token itself; it cannot be recovered
    // from the stored digest.
    data.insert(QStringLiteral("token"), token);
    data.insert(QStringLiteral("userInfo"), m_users.userInfo(u));
    return ApiReply::ok(data, QStringLiteral("登录成功"));
}

// Ends this session only. The digest identifies it both in the table and at the hub.
ApiReply Accounts::logout(ApiRequest &r) {
    const QString digest = PasswordHasher::tokenDigest(r.token);
    m_db.run(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {digest});
    m_hub.closeToken(digest);
    return ApiReply::ok();
}

ApiReply Accounts::accountInfo(ApiRequest &r) {
    return ApiReply::ok(m_users.userInfo(m_users.require(r.userId)));
}

// Changes just the fields present in the body. An id is optional, but if given it must be the
// caller's own.
ApiReply Accounts::updateInfo(ApiRequest &r) {
    if (r.body.has(QStringLiteral("id")) && r.body.integer(QStringLiteral("id")) != r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("只能修改自己的资料")};
    bool changed = false;
    if (r.body.has(QStringLiteral("userName"))) {
        const QString name = r.body.string(QStringLiteral("userName")).trimmed();
        if (name.isEmpty() || name.size() > 32)
            throw ApiError{ApiCode::BadRequest, QStringLiteral("请输入您的昵称")};
        m_db.run(QStringLiteral("UPDATE users SET user_name = ? WHERE id = ?"), {name, r.userId});
        changed = true;
    }
    // An empty avatar is accepted, unlike an empty name.
    if (r.body.has(QStringLiteral("avatar"))) {
        const QString avatar = r.body.string(QStringLiteral("avatar"));
        if (avatar.size() > 1024)
            throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: avatar")};
        m_db.run(QStringLiteral("UPDATE users SET avatar = ? WHERE id = ?"), {avatar, r.userId});
        changed = true;
    }
    if (!changed)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("没有要修改的内容")};
    return ApiReply::ok(QJsonValue(), QStringLiteral("修改成功"));
}

// The rows go first, so a client that reconnects as soon as the hub closes it is already refused
// by authenticate. The session making the request is ended too.
void Accounts::revokeAll(qint64 userId) {
    m_db.run(QStringLiteral("DELETE FROM tokens WHERE user_id = ?"), {userId});
    m_hub.closeUser(userId);
}

ApiReply Accounts::updatePassword(ApiRequest &r) {
    const QString oldPassword = r.body.string(QStringLiteral("oldPassword"));
    const QString newPassword = r.body.string(QStringLiteral("newPassword"));
    // A client that sends no confirmation passes the comparison below, as the new password stands
    // in for it.
    const QString confirm = r.body.string(QStringLiteral("confirmPassword"), newPassword);
    const QVariantMap u = m_users.require(r.userId);
    if (!PasswordHasher::verify(oldPassword, u.value(QStringLiteral("salt")).toByteArray(),
                                u.value(QStringLiteral("pw_hash")).toByteArray()))
        throw ApiError{ApiCode::BadRequest, QStringLiteral("旧密码错误")};
    requirePasswordRule(newPassword);
    if (confirm != newPassword)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("两次密码不一致，请重新确认")};
    // Each change draws a new salt. Salt and hash are written by one statement, since verify needs
    // the pair to match.
    const QByteArray salt = PasswordHasher::newSalt();
    m_db.run(QStringLiteral("UPDATE users SET salt = ?, pw_hash = ? WHERE id = ?"),
             {salt, PasswordHasher::hash(newPassword, salt), r.userId});
    revokeAll(r.userId);
    return ApiReply::ok(QJsonValue(), QStringLiteral("密码修改成功，请重新登录"));
}

// Keeps the user row but marks it deleted, which login and authenticate both exclude. For id 7 the
// mobile 13800000010 becomes "13800000010#deleted#7"; the id keeps the values distinct when a
// number is registered and logged off repeatedly.
ApiReply Accounts::logOff(ApiRequest &r) {
    if (r.body.has(QStringLiteral("userId")) && r.body.integer(QStringLiteral("userId")) != r.userId)
        throw ApiError{ApiCode::Forbidden, QStringLiteral("只能注销自己的账号")};
    // The mobile is kept (marked) so the number cannot silently take over the
    // old account's conversations; it is freed for a new registration below.
    m_db.run(
        QStringLiteral("UPDATE users SET deleted = 1, mobile = mobile || '#deleted#' || id WHERE id = ?"),
        {r.userId});
    // Both directions are removed, so the account also disappears from the friend lists of others.
    m_db.run(QStringLiteral("DELETE FROM friends WHERE user_id = ? OR friend_id = ?"), {r.userId, r.userId});
    m_db.run(QStringLiteral("DELETE FROM friend_requests WHERE from_id = ? OR to_id = ?"),
             {r.userId, r.userId});
    revokeAll(r.userId);
    return ApiReply::ok(true, QStringLiteral("注销成功"));
}

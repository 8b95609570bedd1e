// Accounts, sessions (and how they are stored) and the 401 rules, bad input, and
// uploads of quorix-devserver.

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "PushClient.h"
#include "TestUser.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// The tests share one server, one REST client and one account, m_user, all set up in
// initTestCase(). Tests that end sessions, change a password or provoke throttling create an
// account of their own, so that m_user's token and password stay valid for the tests after them.
// Only the test that rewrites the database layout starts a second server.
class tst_DevServerAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void accountRequests_data();
    void accountRequests();
    void loginReturnsCompleteUser();
    void smsCodeRules();
    void repeatedWrongPasswordsAreThrottled();
    void unauthorized_data();
    void unauthorized();
    void passwordChangeRevokesEverySession();
    void logoutClosesOnlyThatSessionsConnections();
    void databaseHoldsNoUsableToken();
    void clearTokensOfAnEarlierBuildAreHashed();
    void badInput_data();
    void badInput();
    void uploadAndDownload();
    void uploadRefusals_data();
    void uploadRefusals();
    void downloadTraversal_data();
    void downloadTraversal();

private:
    QByteArray substitute(QByteArray text) const;
    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
    TestUser m_user;
};

void tst_DevServerAccounts::initTestCase() {
    // The small upload limit lets uploadRefusals() exceed it with 5000 bytes, while the image in
    // uploadAndDownload() still fits.
    QVERIFY(m_server.start({QStringLiteral("--max-upload"), QStringLiteral("4096")}));
    m_api = std::make_unique<ApiClient>(m_server.baseUrl());
    m_user = TestUser::create(*m_api, QStringLiteral("测试用户"));
    QVERIFY(m_user.id > 0);
}

// Qt Test calls this even when initTestCase() failed; stop() copes with there being no process.
void tst_DevServerAccounts::cleanupTestCase() {
    m_server.stop();
}

// Fills in values that are known only at run time, because the data rows are built as fixed text.
// $ID is replaced by bare digits, so {"id":$ID} becomes {"id":12} for account 12, a JSON number.
// Replacing $MOBILE first does not damage $NEWMOBILE, as the dollar sign there is followed by N.
// Every call draws a new mobile, whether or not the text uses it.
QByteArray tst_DevServerAccounts::substitute(QByteArray text) const {
    text.replace("$MOBILE", m_user.mobile.toUtf8());
    text.replace("$ID", QByteArray::number(m_user.id));
    text.replace("$NEWMOBILE", TestUser::nextMobile().toUtf8());
    return text;
}

// Each row gives a path, a body with placeholders, whether m_user's token is sent, and the
// envelope code expected. Rows that succeed change the shared account, so they must leave its
// password and session alone.
void tst_DevServerAccounts::accountRequests_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("code");

    QTest::newRow("login, wrong password")
        << "/corvale/sys/login" << QByteArray(R"({"mobile":"$MOBILE","password":"wrongpass1"})") << false
        << 400;
    // Expects the same code as a wrong password does, so the code does not tell whether the mobile
    // is registered.
    QTest::newRow("login, unknown mobile")
        << "/corvale/sys/login" << QByteArray(R"({"mobile":"13000000000","password":"secret123"})") << false
        << 400;
    // The password is a JSON number here. It has to be refused as a wrong type, not converted to
    // text and compared.
    QTest::newRow("login, password of wrong type")
        << "/corvale/sys/login" << QByteArray(R"({"mobile":"$MOBILE","password":12345678})") << false << 400;
    QTest::newRow("login, password missing")
        << "/corvale/sys/login" << QByteArray(R"({"mobile":"$MOBILE"})") << false << 400;
    QTest::newRow("checkMobile, registered")
        << "/corvale/sys/checkMobile" << QByteArray(R"({"mobile":"$MOBILE"})") << false << 409;
    QTest::newRow("checkMobile, not a number")
        << "/corvale/sys/checkMobile" << QByteArray(R"({"mobile":"12ab"})") << false << 400;
    QTest::newRow("checkMobile, free")
        << "/corvale/sys/checkMobile" << QByteArray(R"({"mobile":"$NEWMOBILE"})") << false << 200;
    // m_user's own code was used up when it registered, yet 409 is expected and not 400: a taken
    // mobile is reported ahead of a code that no longer counts.
    QTest::newRow("register, mobile taken")
        << "/corvale/sys/register"
        << QByteArray(
               R"({"userName":"x","realName":"x","mobile":"$MOBILE","password":"secret123","validateCode":"246810"})")
        << false << 409;
    QTest::newRow("register, short password")
        << "/corvale/sys/register"
        << QByteArray(
               R"({"userName":"x","realName":"x","mobile":"$NEWMOBILE","password":"short","validateCode":"246810"})")
        << false << 400;
    QTest::newRow("register, empty nickname")
        << "/corvale/sys/register"
        << QByteArray(
               R"({"userName":" ","realName":"","mobile":"$NEWMOBILE","password":"secret123","validateCode":"246810"})")
        << false << 400;
    // The code itself is the one the server hands out, and mobile and password are acceptable.
    // What is missing is a request for a code for this mobile.
    QTest::newRow("register, no code ever requested")
        << "/corvale/sys/register"
        << QByteArray(
               R"({"userName":"x","realName":"x","mobile":"$NEWMOBILE","password":"secret123","validateCode":"246810"})")
        << false << 400;
    QTest::newRow("account info") << "/corvale/imUser/getUserAccountInfo" << QByteArray("{}") << true << 200;
    // This one succeeds, so from here on the server knows m_user by another name than m_user.name.
    QTest::newRow("rename") << "/corvale/imUser/updateUserInfo"
                            << QByteArray(R"({"id":$ID,"userName":"新名字"})") << true << 200;
    // This row and the LogOff row below rely on m_user not being account 1.
    QTest::newRow("rename someone else")
        << "/corvale/imUser/updateUserInfo" << QByteArray(R"({"id":1,"userName":"黑客"})") << true << 403;
    QTest::newRow("update with nothing to change")
        << "/corvale/imUser/updateUserInfo" << QByteArray(R"({"id":$ID})") << true << 400;
    // Both password rows must fail. If one went through, later logins with m_user.password would
    // be refused and the shared token would be revoked.
    QTest::newRow("password change, wrong old password")
        << "/corvale/imUser/updateUserPassword"
        << QByteArray(
               R"({"oldPassword":"nottheone1","newPassword":"another123","confirmPassword":"another123"})")
        << true << 400;
    QTest::newRow("password change, confirmation differs")
        << "/corvale/imUser/updateUserPassword"
        << QByteArray(
               R"({"oldPassword":"secret123","newPassword":"another123","confirmPassword":"another124"})")
        << true << 400;
    QTest::newRow("LogOff of someone else")
        << "/corvale/sys/LogOff" << QByteArray(R"({"userId":1})") << true << 403;
}

void tst_DevServerAccounts::accountRequests() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, signedIn);
    QFETCH(int, code);
    // The body goes out as raw bytes, so that wrong types and missing members reach the server as
    // written in the row.
    const auto r = m_api->postRaw(path, substitute(body), signedIn ? m_user.token : QString());
    QVERIFY2(r.isEnvelope(), r.body.constData());
    QCOMPARE(r.code, code);
    // A refusal has to carry a text as well as a code; for 200 the message is not checked.
    if (code != 200)
        QVERIFY(!r.message.isEmpty());
}

// Signs m_user in a second time. The new token must differ from the first, and the first stays in
// use by the other tests, so a login must not end earlier sessions.
void tst_DevServerAccounts::loginReturnsCompleteUser() {
    const auto r =
        m_api->post(QStringLiteral("/corvale/sys/login"), {{QStringLiteral("mobile"), m_user.mobile},
                                                           {QStringLiteral("password"), m_user.password},
                                                           {QStringLiteral("userDeviceId"), QString()},
                                                           {QStringLiteral("byBearToken"), false}});
    QCOMPARE(r.code, 200);
    const QString token = r.data[QStringLiteral("token")].toString();
    // Reckoned for hexadecimal text at 4 bits a character: 32 × 4 = 128.
    QVERIFY2(token.size() >= 32, "a token carries at least 128 random bits");
    QVERIFY(token != m_user.token);
    const QJsonObject info = r.data[QStringLiteral("userInfo")].toObject();
    // Integers where the client requires integers, texts where it requires texts.
    for (const char *key : {"id", "trcSdkAppId", "activeStatus", "delFlag", "level"})
        QVERIFY2(info.value(QLatin1String(key)).isDouble(), key);
    for (const char *key : {"mobile", "userName", "realName", "userSign", "chatNumber", "avatar"})
        QVERIFY2(info.value(QLatin1String(key)).isString(), key);
    QVERIFY(info.value(QStringLiteral("balance")).isDouble());
    QCOMPARE(info.value(QStringLiteral("id")).toInteger(), m_user.id);
    QCOMPARE(info.value(QStringLiteral("mobile")).toString(), m_user.mobile);
}

// Follows one mobile through the life of a code: requested, requested again too early, read back,
// tried wrongly, used, and tried once more. The order matters, since each step relies on the state
// left by the one before.
void tst_DevServerAccounts::smsCodeRules() {
    const QString mobile = TestUser::nextMobile();
    const QJsonObject m{{QStringLiteral("mobile"), mobile}};
    QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/senMobileSMS"), m).code, 200);
    QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/senMobileSMS"), m).code, 429); // too soon again

    // The code is visible to loopback administrators, as the log shows it.
    const auto sms = m_api->get(QStringLiteral("/corvale/admin/smsCode?mobile=") + mobile);
    QCOMPARE(sms.code, 200);
    QCOMPARE(sms.data[QStringLiteral("code")].toString(), QString::fromLatin1(DevServerProcess::kSmsCode));

    QJsonObject reg{{QStringLiteral("userName"), QStringLiteral("一次")},
                    {QStringLiteral("realName"), QStringLiteral("一次")},
                    {QStringLiteral("mobile"), mobile},
                    {QStringLiteral("password"), QStringLiteral("secret123")},
                    {QStringLiteral("validateCode"), QStringLiteral("000000")}};
    // A wrong attempt must not use up the pending code, because the next registration for the same
    // mobile has to succeed with the right one.
    QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/register"), reg).code, 400); // wrong code
    reg[QStringLiteral("validateCode")] = QString::fromLatin1(DevServerProcess::kSmsCode);
    QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/register"), reg).code, 200);

    // Single use: the same code does not register a second account.
    reg[QStringLiteral("mobile")] = TestUser::nextMobile();
    QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/register"), reg).code, 400);
}

// Uses its own account, since the throttling would otherwise lock m_user out of later logins.
void tst_DevServerAccounts::repeatedWrongPasswordsAreThrottled() {
    const TestUser u = TestUser::create(*m_api, QStringLiteral("猜密码"));
    const QJsonObject wrong{{QStringLiteral("mobile"), u.mobile},
                            {QStringLiteral("password"), QStringLiteral("guess-123")}};
    // The first ten wrong attempts are still answered as plain wrong passwords; the eleventh login
    // is the one that meets the limit and gets 429.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/login"), wrong).code, 400);
    // Now even the right password waits; other accounts are not affected.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/sys/login"),
                        {{QStringLiteral("mobile"), u.mobile}, {QStringLiteral("password"), u.password}})
                 .code,
             429);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/sys/login"), {{QStringLiteral("mobile"), m_user.mobile},
                                                               {QStringLiteral("password"), m_user.password}})
                 .code,
             200);
}

// Crosses five kinds of unusable token with five paths into 25 rows, each named after its kind and
// path. Logout is among the paths, so ending a session that is not valid must give 401 too.
void tst_DevServerAccounts::unauthorized_data() {
    QTest::addColumn<QString>("tokenKind");
    QTest::addColumn<QString>("path");

    const QStringList paths = {QStringLiteral("/corvale/imUser/getUserAccountInfo"),
                               QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                               QStringLiteral("/corvale/imUserFriend/getMyFriendList"),
                               QStringLiteral("/corvale/imFriendCircle/getCircleDataList"),
                               QStringLiteral("/corvale/sys/logout")};
    for (const QString &kind :
         {QStringLiteral("missing"), QStringLiteral("unknown"), QStringLiteral("logged out"),
          QStringLiteral("account cancelled"), QStringLiteral("expired")}) {
        for (const QString &p : paths)
            QTest::addRow("%s %s", qPrintable(kind), qPrintable(p)) << kind << p;
    }
}

// Brings a token into the state the row names, then makes one request with it. The kind "missing"
// matches no branch and leaves the token empty. The kinds that need a real token create a new
// account per row, because the preparation makes it unusable.
void tst_DevServerAccounts::unauthorized() {
    QFETCH(QString, tokenKind);
    QFETCH(QString, path);
    QString token;
    if (tokenKind == QLatin1String("unknown")) {
        token = QStringLiteral("0123456789abcdef0123456789abcdef");
    } else if (tokenKind == QLatin1String("logged out")) {
        const TestUser u = TestUser::create(*m_api, QStringLiteral("退出"));
        QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/logout"), {}, u.token).code, 200);
        token = u.token;
    } else if (tokenKind == QLatin1String("account cancelled")) {
        const TestUser u = TestUser::create(*m_api, QStringLiteral("注销"));
        const auto off =
            m_api->post(QStringLiteral("/corvale/sys/LogOff"), {{QStringLiteral("userId"), u.id}}, u.token);
        QCOMPARE(off.code, 200);
        QCOMPARE(off.data, QJsonValue(true));
        // The cancelled account cannot sign in either.
        QCOMPARE(m_api
                     ->post(QStringLiteral("/corvale/sys/login"),
                            {{QStringLiteral("mobile"), u.mobile}, {QStringLiteral("password"), u.password}})
                     .code,
                 400);
        token = u.token;
    } else if (tokenKind == QLatin1String("expired")) {
        const TestUser u = TestUser::create(*m_api, QStringLiteral("过期"));
        // Shows that the token works before it is aged, so that the 401 at the end can be put down
        // to the expiry.
        QCOMPARE(m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, u.token).code, 200);
        {
            // Opens a second connection to the database of the running server. The inner block
            // makes db and q go out of scope before removeDatabase(), which Qt requires: a
            // connection must not be removed while objects still use it.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("age-token"));
            db.setDatabaseName(QDir(m_server.dataDir()).filePath(QStringLiteral("devserver.sqlite")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("UPDATE tokens SET expires_ms = ? WHERE user_id = ?")));
            // One second in the past, so the token counts as expired without the test having to
            // wait.
            q.addBindValue(QDateTime::currentMSecsSinceEpoch() - 1000);
            q.addBindValue(u.id);
            QVERIFY(q.exec());
            // A new account has a single session. Any other count would mean that the statement
            // missed the row or aged more than intended.
            QCOMPARE(q.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("age-token"));
        token = u.token;
    }
    const auto r = m_api->post(path, {}, token);
    // The code in the envelope and the HTTP status must agree, as a client may look at either.
    QCOMPARE(r.code, 401);
    QCOMPARE(r.httpStatus, 401);
}

// Opens two sessions of one account and a WebSocket on the second, then changes the password from
// the first. Both tokens must fail afterwards, including the one that made the change, and the
// open connection must go down without a further request on it.
void tst_DevServerAccounts::passwordChangeRevokesEverySession() {
    TestUser u = TestUser::create(*m_api, QStringLiteral("改密"));
    const auto second =
        m_api->post(QStringLiteral("/corvale/sys/login"),
                    {{QStringLiteral("mobile"), u.mobile}, {QStringLiteral("password"), u.password}});
    const QString otherDevice = second.data[QStringLiteral("token")].toString();
    PushClient ws;
    QVERIFY(ws.open(m_server.wsUrl(), u.id, otherDevice));

    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUser/updateUserPassword"),
                        {{QStringLiteral("oldPassword"), u.password},
                         {QStringLiteral("newPassword"), QStringLiteral("newsecret1")},
                         {QStringLiteral("confirmPassword"), QStringLiteral("newsecret1")}},
                        u.token)
                 .code,
             200);
    for (const QString &t : {u.token, otherDevice})
        QCOMPARE(m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, t).code, 401);
    QVERIFY2(ws.waitClosed(), "the open connection of a revoked session is closed");
    // The old password must stop working and the new one must work; checking just one would not
    // show that the password was really replaced.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/sys/login"),
                        {{QStringLiteral("mobile"), u.mobile}, {QStringLiteral("password"), u.password}})
                 .code,
             400);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/sys/login"),
                        {{QStringLiteral("mobile"), u.mobile},
                         {QStringLiteral("password"), QStringLiteral("newsecret1")}})
                 .code,
             200);
}

// The counterpart to the password change: two sessions with a connection each, of which only the
// one that logs out may lose its connection.
void tst_DevServerAccounts::logoutClosesOnlyThatSessionsConnections() {
    const TestUser u = TestUser::create(*m_api, QStringLiteral("两台设备"));
    const QString otherDevice =
        m_api
            ->post(QStringLiteral("/corvale/sys/login"),
                   {{QStringLiteral("mobile"), u.mobile}, {QStringLiteral("password"), u.password}})
            .data[QStringLiteral("token")]
            .toString();
    PushClient leaving, staying;
    QVERIFY(leaving.open(m_server.wsUrl(), u.id, u.token));
    QVERIFY(staying.open(m_server.wsUrl(), u.id, otherDevice));

    QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/logout"), {}, u.token).code, 200);
    QVERIFY2(leaving.waitClosed(), "the connection of the ended session is closed");
    // The notice posted after the logout has to come through the remaining connection. Without
    // this step isOpen() could be read before a mistaken close had arrived, and the test would
    // pass too early.
    QVERIFY(TestSupport::barrier(*m_api, staying, u.id));
    QVERIFY(staying.isOpen());
    QCOMPARE(m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, otherDevice).code, 200);
}

namespace {
QString databasePath(const QString &dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("devserver.sqlite"));
}

// Looks through the bytes of every file SQLite keeps for the database (main
// file, write-ahead log, shared memory), as someone who copied them would.
bool databaseFilesContain(const QString &dataDir, const QByteArray &needle) {
    // The wildcard covers the main file and whatever SQLite puts beside it under the same name
    // plus a suffix. Recent writes may be found only in the write-ahead log, so the main file
    // alone would not do.
    const QStringList files =
        QDir(dataDir).entryList({QStringLiteral("devserver.sqlite*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        QFile f(QDir(dataDir).filePath(name));
        // A file that cannot be opened is passed over and counts as not containing the text.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            return true;
    }
    return false;
}

// Lower-case hex of 64 characters. The search for it works on raw bytes, so the spelling must
// match the stored one exactly.
QByteArray sha256Hex(const QString &text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}
} // namespace

void tst_DevServerAccounts::databaseHoldsNoUsableToken() {
    const TestUser u = TestUser::create(*m_api, QStringLiteral("存储"));
    QVERIFY(u.id > 0);
    // The token was issued a moment ago and its session is still active, so this looks at the
    // files at the time when a clear copy would most likely be there.
    QVERIFY(!databaseFilesContain(m_server.dataDir(), u.token.toLatin1()));
    // What is stored is the SHA-256 of the token, and that digest is no token.
    QVERIFY(databaseFilesContain(m_server.dataDir(), sha256Hex(u.token)));
    // Sends the stored digest as if it were a token. It must be refused, or reading the database
    // would be enough to use the session.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {},
                        QString::fromLatin1(sha256Hex(u.token)))
                 .code,
             401);
    // The real token still works, so the 401 above comes from the digest and not from a session
    // that has ended.
    QCOMPARE(m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, u.token).code, 200);
}

// Runs a server of its own, because it has to be stopped, have its table replaced and be started
// again on the same data directory. The account is created by the server itself, so only the
// tokens table needs to be put back by hand.
void tst_DevServerAccounts::clearTokensOfAnEarlierBuildAreHashed() {
    DevServerProcess server;
    QVERIFY(server.start());
    TestUser u;
    {
        // This client lives only until the stop: the port is chosen anew at each start, so a
        // second client is built from the new address further down.
        ApiClient api(server.baseUrl());
        u = TestUser::create(api, QStringLiteral("旧会话"));
        QVERIFY(u.id > 0);
    }
    // The server must be down before its table is dropped, so that it meets the old layout at
    // start-up and does not have the file open meanwhile.
    server.stop();
    {
        // Put the sessions table back the way earlier builds kept it: the token itself.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-layout"));
        db.setDatabaseName(databasePath(server.dataDir()));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE tokens")));
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE tokens (token TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
                                  "expires_ms INTEGER NOT NULL)")));
        QVERIFY(
            q.prepare(QStringLiteral("INSERT INTO tokens (token, user_id, expires_ms) VALUES (?, ?, ?)")));
        q.addBindValue(u.token);
        q.addBindValue(u.id);
        // Valid for another day, 24 × 3600 × 1000 = 86,400,000 ms, so that an expired entry cannot
        // be the reason if the session is refused later.
        q.addBindValue(QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000);
        QVERIFY(q.exec());
        // Ends the statement before the connection is closed; the block then releases q and db
        // ahead of removeDatabase().
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old-layout"));
    // Proves that the search finds a clear token when there is one. Without it, the check after
    // the restart could pass merely by looking in the wrong place.
    QVERIFY2(databaseFilesContain(server.dataDir(), u.token.toLatin1()), "the old layout holds the token");

    // start() returns once the server has reported itself ready, so the conversion has to be
    // complete by then and not wait for the first request.
    QVERIFY(server.start());
    QVERIFY2(!databaseFilesContain(server.dataDir(), u.token.toLatin1()),
             "no copy of the clear token is left anywhere in the files, free pages included");
    ApiClient api(server.baseUrl());
    // Hashed in place: the session of the earlier build still works, and ends as usual.
    QCOMPARE(api.post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, u.token).code, 200);
    // The converted session has to work for WebSocket connections too, and a logout must find it
    // in order to close this one and refuse the token.
    PushClient ws;
    QVERIFY(ws.open(server.wsUrl(), u.id, u.token));
    QCOMPARE(api.post(QStringLiteral("/corvale/sys/logout"), {}, u.token).code, 200);
    QVERIFY(ws.waitClosed());
    QCOMPARE(api.post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, u.token).code, 401);
}

// Each row is one request the server must turn down with the code given. They are sent with a
// valid token, so a refusal is due to the input and not to a missing sign-in.
void tst_DevServerAccounts::badInput_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");

    QTest::newRow("malformed JSON") << QByteArray("POST") << "/corvale/sys/login"
                                    << QByteArray("{\"mobile\":") << 400;
    QTest::newRow("JSON array instead of object")
        << QByteArray("POST") << "/corvale/sys/login" << QByteArray("[1,2]") << 400;
    QTest::newRow("not JSON at all") << QByteArray("POST") << "/corvale/imUserFriend/addFriend"
                                     << QByteArray("<html>hello</html>") << 400;
    QTest::newRow("id as text where a number is required")
        << QByteArray("POST") << "/corvale/imUserFriend/addFriend" << QByteArray(R"({"friendId":"abc"})")
        << 400;
    // A valid JSON number but no integer. It has to be refused, not cut down to 1, which would
    // address some other account.
    QTest::newRow("fractional id") << QByteArray("POST") << "/corvale/imUserFriend/deleteFriend"
                                   << QByteArray(R"({"friendId":1.5})") << 400;
    // The member has the right type, an array; it is the element inside that is wrong, so the
    // check must reach into the list.
    QTest::newRow("member list of texts")
        << QByteArray("POST") << "/corvale/imChatGroup/launchChatGroup"
        << QByteArray(R"({"chatGroupName":"g","chatGroupMembers":["a"],"createUser":$ID,"maxCount":500})")
        << 400;
    QTest::newRow("missing member") << QByteArray("POST") << "/corvale/imChatGroup/getChatGroupInfo"
                                    << QByteArray("{}") << 400;
    // A member that is present but null is to be treated like one that is missing, as in the row
    // above.
    QTest::newRow("null member") << QByteArray("POST")
                                 << "/corvale/imMessageGroup/getMessageListByChatGroupId"
                                 << QByteArray(R"({"groupId":null,"pageNum":1,"pageSize":5})") << 400;
    QTest::newRow("unknown path") << QByteArray("POST") << "/corvale/nothing/here" << QByteArray("{}") << 404;
    QTest::newRow("path outside the API") << QByteArray("GET") << "/index.html" << QByteArray() << 404;
    // The path exists and only the method is wrong, hence 405 here and 404 for the unknown paths
    // above.
    QTest::newRow("GET on a POST endpoint")
        << QByteArray("GET") << "/corvale/sys/login" << QByteArray() << 405;
    QTest::newRow("DELETE on a POST endpoint")
        << QByteArray("DELETE") << "/corvale/imUser/getUserAccountInfo" << QByteArray() << 405;
    // Well-formed JSON of 2 MiB plus 13 bytes: 11 before the run of x and 2 after it. Since
    // nothing else is wrong with its syntax, 413 can only stem from the size.
    QTest::newRow("oversized JSON body")
        << QByteArray("POST") << "/corvale/sys/login"
        << (QByteArray("{\"mobile\":\"") + QByteArray(2 * 1024 * 1024, 'x') + "\"}") << 413;
    QTest::newRow("notice id not a number")
        << QByteArray("GET") << "/corvale/sys/getNotice/abc" << QByteArray() << 400;
}

void tst_DevServerAccounts::badInput() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    const auto r = m_api->send(method, path, substitute(body), m_user.token);
    QVERIFY2(r.isEnvelope(), r.body.left(200).constData());
    // Compares just the beginning, which leaves room for a charset after the type.
    QVERIFY(r.contentType.startsWith("application/json"));
    QCOMPARE(r.code, code);
    QVERIFY(!r.message.isEmpty());
    // The server is still there and well.
    QCOMPARE(m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, m_user.token).code, 200);
}

// Sends an image up and fetches it back through the address the server returned. The name given
// contains parent folders, to show that it has no influence on where the file ends up.
void tst_DevServerAccounts::uploadAndDownload() {
    QByteArray png =
        QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
                            "53de0000000c4944415408d763f8ffff3f0005fe02fea7d6a4f10000000049454e44ae426082");
    const auto up =
        m_api->upload(QStringLiteral("chattingFiles"), png, QStringLiteral("../../photo.png"), m_user.token);
    QCOMPARE(up.code, 200);
    QCOMPARE(up.httpStatus, 200);
    const QString fullPath = up.data[QStringLiteral("fullPath")].toString();
    // The address must be complete and point to this server, because it is fetched below exactly
    // as returned.
    QVERIFY2(fullPath.startsWith(m_server.baseUrl() + QStringLiteral("/")), qPrintable(fullPath));
    QVERIFY2(!fullPath.contains(QStringLiteral("..")) && !fullPath.contains(QStringLiteral("photo")),
             "the client's file name never chooses the stored name");

    // No token is passed: the address alone is enough to download the file.
    const auto down = m_api->fetch(fullPath);
    QCOMPARE(down.httpStatus, 200);
    QCOMPARE(down.body, png);
    QCOMPARE(down.contentType, QByteArray("image/png"));
}

// Each row departs from a valid upload in one respect only. The first exceeds the limit set in
// initTestCase(), 5000 against 4096 bytes; the others send 10 bytes, so size cannot be what
// refuses them.
void tst_DevServerAccounts::uploadRefusals_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("partName");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("code");

    QTest::newRow("over --max-upload") << "chattingFiles" << 5000 << "fileName" << true << 413;
    QTest::newRow("folder escaping the upload dir") << "../secret" << 10 << "fileName" << true << 400;
    QTest::newRow("wrong part name") << "chattingFiles" << 10 << "file" << true << 400;
    QTest::newRow("no token") << "chattingFiles" << 10 << "fileName" << false << 401;
}

void tst_DevServerAccounts::uploadRefusals() {
    QFETCH(QString, dir);
    QFETCH(int, size);
    QFETCH(QString, partName);
    QFETCH(bool, signedIn);
    QFETCH(int, code);
    const auto r = m_api->upload(dir, QByteArray(size, 'a'), QStringLiteral("a.png"),
                                 signedIn ? m_user.token : QString(), partName);
    // Checks the envelope code first and then, separately, that the HTTP status is not 200 either,
    // so a refusal cannot pass for a stored file.
    QCOMPARE(r.code, code);
    QVERIFY(r.httpStatus != 200); // the client's upload helper reads only the HTTP status
    QVERIFY(!r.message.isEmpty());
}

// Paths that try to leave the upload folder, written plainly, with encoded dots (%2e), with an
// encoded slash (%2F) and as an absolute path. The last row is an ordinary name that does not
// exist, to show that it is refused in the same way.
void tst_DevServerAccounts::downloadTraversal_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("dot-dot to the database") << "/corvale/file/get/../devserver.sqlite";
    QTest::newRow("encoded dot-dot") << "/corvale/file/get/%2e%2e%2fdevserver.sqlite";
    QTest::newRow("encoded slash to the key") << "/corvale/file/get/..%2Fkey.pem";
    QTest::newRow("absolute path") << "/corvale/file/get//etc/passwd";
    QTest::newRow("unknown but well-formed name") << "/corvale/file/get/0123456789abcdef0123456789abcdef.png";
}

void tst_DevServerAccounts::downloadTraversal() {
    QFETCH(QString, path);
    const auto r = m_api->fetch(m_server.baseUrl() + path);
    QVERIFY(r.httpStatus != 200);
    // An SQLite database file starts with this text, so finding it would mean that the database
    // itself was delivered.
    QVERIFY(!r.body.contains("SQLite format"));
    // Where an HTTP status was received, the refusal must still be a proper envelope; with status
    // 0 there is no reply to examine.
    if (r.httpStatus != 0)
        QVERIFY2(r.isEnvelope(), r.body.left(200).constData());
}

// Supplies main() with a QCoreApplication, which gives the sockets and child processes an event
// loop without needing a display.
QTEST_GUILESS_MAIN(tst_DevServerAccounts)
#include "tst_devserver_accounts.moc"

// The WebSocket admission rules, frame limits, persistence across a restart,
// the demo seed and TLS of quorix-devserver.

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "PushClient.h"
#include "TestUser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QTest>
#include <QUrlQuery>

using TestSupport::barrier;
using TestSupport::chatMessage;

// Qt Test runs the private slots in declaration order, with initTestCase first and cleanupTestCase
// last. socketAdmission and oversizedFrameClosesOnlyThatConnection share m_server and its two
// users. The other tests restart a server or need their own command-line options, so each starts a
// local DevServerProcess and leaves the shared one running.
class tst_DevServerTransport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void socketAdmission_data();
    void socketAdmission();
    void oversizedFrameClosesOnlyThatConnection();
    void persistsAcrossRestart();
    void demoSeed();
    void adminOnlyOnLoopback();
    void tls();
    void tlsRejectsUnknownCertificate();

private:
    DevServerProcess m_server;
    // Held by pointer because the base URL it is built from is read only after m_server has
    // started.
    std::unique_ptr<ApiClient> m_api;
    // m_a owns the sockets opened against the shared server. m_b mainly supplies a token that is
    // valid but belongs to someone else. Neither may be logged out by a test, since later rows and
    // tests reuse their tokens.
    TestUser m_a;
    TestUser m_b;
};

void tst_DevServerTransport::initTestCase() {
    QVERIFY(m_server.start());
    m_api = std::make_unique<ApiClient>(m_server.baseUrl());
    m_a = TestUser::create(*m_api, QStringLiteral("连接甲"));
    m_b = TestUser::create(*m_api, QStringLiteral("连接乙"));
    // A zero id fails the setup, and Qt Test then skips the test functions instead of running them
    // with unusable users.
    QVERIFY(m_a.id && m_b.id);
}

void tst_DevServerTransport::cleanupTestCase() {
    m_server.stop();
}

// The kind strings must match the literals compared in socketAdmission. A kind matched nowhere
// there leaves the URL fully valid, so a mistyped refusal row would connect as m_a instead of
// testing its case.
void tst_DevServerTransport::socketAdmission_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("own id and token") << "valid" << true;
    QTest::newRow("unknown token") << "unknown token" << false;
    QTest::newRow("another user's token") << "other user" << false;
    QTest::newRow("no user id") << "no user id" << false;
    QTest::newRow("no token") << "no token" << false;
    QTest::newRow("wrong path") << "wrong path" << false;
    QTest::newRow("token after logout") << "logged out" << false;
    QTest::newRow("REST port instead of the WebSocket port") << "rest port" << false;
}

// Starts from the address, id and token of m_a, then changes or omits what the row's kind names,
// so a refusal can be traced to that one deviation.
void tst_DevServerTransport::socketAdmission() {
    QFETCH(QString, kind);
    QFETCH(bool, admitted);
    QUrl url(m_server.wsUrl());
    QUrlQuery q;
    qint64 userId = m_a.id;
    QString token = m_a.token;
    if (kind == QLatin1String("unknown token"))
        token = QStringLiteral("ffffffffffffffffffffffffffffffff");
    else if (kind == QLatin1String("other user"))
        token = m_b.token;
    else if (kind == QLatin1String("wrong path"))
        url.setPath(QStringLiteral("/other"));
    else if (kind == QLatin1String("rest port")) {
        // Host and port come from the REST address. Its scheme and path are replaced with
        // WebSocket ones, which leaves the port as the thing under test.
        url = QUrl(m_server.baseUrl());
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/socket.io"));
    } else if (kind == QLatin1String("logged out")) {
        // Uses a throwaway user so that the logout does not end m_a's session. Both id and token
        // are switched to that user; changing only the token would repeat the "other user" row.
        const TestUser gone = TestUser::create(*m_api, QStringLiteral("已退出"));
        QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/logout"), {}, gone.token).code, 200);
        userId = gone.id;
        token = gone.token;
    }
    // The two "no ..." rows leave the parameter out of the query altogether rather than sending it
    // with an empty value.
    if (kind != QLatin1String("no user id"))
        q.addQueryItem(QStringLiteral("userId"), QString::number(userId));
    if (kind != QLatin1String("no token"))
        q.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(q);

    PushClient client;
    const bool opened = client.openRaw(url);
    if (admitted) {
        QVERIFY(opened);
        // A completed handshake does not yet prove admission, since a refusal can follow it. The
        // admitted row therefore also needs the barrier to succeed for this user and the socket to
        // be open afterwards.
        QVERIFY(barrier(*m_api, client, m_a.id));
        QVERIFY(client.isOpen());
    } else {
        // The handshake may complete before the refusal; either way it ends closed.
        QVERIFY(client.waitClosed());
        // A refused socket must also not have been handed a SystemNotice frame before it closed.
        QVERIFY(!client.has(QStringLiteral("SystemNotice")));
    }
}

void tst_DevServerTransport::oversizedFrameClosesOnlyThatConnection() {
    PushClient big, other;
    // Both sockets belong to the same user with the same token, so the test tells closing one
    // connection apart from closing all of a user's connections.
    QVERIFY(big.open(m_server.wsUrl(), m_a.id, m_a.token));
    QVERIFY(other.open(m_server.wsUrl(), m_a.id, m_a.token));
    // 400 * 1024 is 409,600 characters. Each is ASCII, so the text is also 409,600 bytes in UTF-8.
    big.sendText(QString(400 * 1024, QLatin1Char('x')));
    QVERIFY(big.waitClosed());
    // Checked only after the big socket has closed; earlier, the other socket could still look
    // healthy simply because the frame had not been handled yet.
    QVERIFY(barrier(*m_api, other, m_a.id));
    QVERIFY(other.isOpen());
}

void tst_DevServerTransport::persistsAcrossRestart() {
    DevServerProcess server;
    QVERIFY(server.start());
    // Declared outside the block below because the ids, tokens, group id and picture address are
    // needed again after the restart.
    TestUser a, b;
    QString groupId, picture;
    {
        // The block destroys the API client and both sockets before the server is stopped. A new
        // ApiClient is built afterwards because the restarted server may listen on another port.
        ApiClient api(server.baseUrl());
        a = TestUser::create(api, QStringLiteral("持久甲"));
        b = TestUser::create(api, QStringLiteral("持久乙"));
        QVERIFY(TestUser::befriend(api, a, b));
        groupId = api.post(QStringLiteral("/corvale/imChatGroup/createSingleChat"),
                           {{QStringLiteral("fromUser"), b.id}, {QStringLiteral("toUser"), a.id}}, a.token)
                      .data[QStringLiteral("groupId")]
                      .toString();
        PushClient wa, wb;
        QVERIFY(wa.open(server.wsUrl(), a.id, a.token));
        QVERIFY(wb.open(server.wsUrl(), b.id, b.token));
        wa.sendFrame(QStringLiteral("Chatting"), chatMessage(a, groupId, QStringLiteral("重启前")));
        // Waiting for delivery to b ensures the server has processed the message before it is
        // stopped.
        QVERIFY(wb.waitFor(QStringLiteral("Chatting")));
        const auto up = api.upload(QStringLiteral("chattingFiles"), QByteArray("GIF89a-bytes"),
                                   QStringLiteral("a.gif"), a.token);
        QCOMPARE(up.code, 200);
        picture = up.data[QStringLiteral("fullPath")].toString();
        QCOMPARE(
            api.post(QStringLiteral("/corvale/admin/moment"),
                     {{QStringLiteral("userId"), a.id}, {QStringLiteral("content"), QStringLiteral("留存")}})
                .code,
            200);
    }
    server.stop();
    // Restarts the same DevServerProcess object; the checks below expect the new process to find
    // what the old one stored.
    QVERIFY(server.start());
    ApiClient api(server.baseUrl());

    // The session survives, so a client restarting with its stored token stays signed in.
    QCOMPARE(api.post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, b.token).code, 200);
    QCOMPARE(api.post(QStringLiteral("/corvale/sys/login"),
                      {{QStringLiteral("mobile"), a.mobile}, {QStringLiteral("password"), a.password}})
                 .code,
             200);
    const auto history = api.post(QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId"),
                                  {{QStringLiteral("groupId"), groupId},
                                   {QStringLiteral("pageNum"), 1},
                                   {QStringLiteral("pageSize"), 10}},
                                  b.token);
    QCOMPARE(history.data.toArray().size(), 1);
    QCOMPARE(history.data.toArray().first()[QStringLiteral("content")][QStringLiteral("text")].toString(),
             QStringLiteral("重启前"));
    const auto list =
        api.post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                 {{QStringLiteral("pageNumber"), 1}, {QStringLiteral("pageSize"), 500}}, b.token);
    // b received the message over the socket and has just fetched the history, yet it still counts
    // as one unread: neither step is expected to mark it read.
    QCOMPARE(list.data.toArray().first()[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(),
             1);
    const auto friends = api.post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"), {}, a.token);
    QCOMPARE(friends.data[QStringLiteral("myFriendList")].toArray().size(), 1);
    const auto feed = api.post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList"),
                               {{QStringLiteral("pageNum"), 1}, {QStringLiteral("pageSize"), 10}}, b.token);
    QCOMPARE(feed.data[QStringLiteral("listImFriendCircle")].toArray().size(), 1);
    // The same address path serves the file on the new port.
    const QString path = QUrl(picture).path();
    const auto down = api.get(path);
    QCOMPARE(down.httpStatus, 200);
    QCOMPARE(down.body, QByteArray("GIF89a-bytes"));
}

void tst_DevServerTransport::demoSeed() {
    DevServerProcess server;
    QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
    QVERIFY(server.output().contains(QStringLiteral("13800000001")));
    QVERIFY(server.output().contains(QStringLiteral("quorix123")));
    ApiClient api(server.baseUrl());
    const auto login = api.post(QStringLiteral("/corvale/sys/login"),
                                {{QStringLiteral("mobile"), QStringLiteral("13800000001")},
                                 {QStringLiteral("password"), QStringLiteral("quorix123")}});
    QCOMPARE(login.code, 200);
    const QString token = login.data[QStringLiteral("token")].toString();

    const auto friends = api.post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"), {}, token);
    int count = 0;
    // The list holds groups, each with its own friends array, so the sizes are summed: groups of 3
    // and 2 friends give 5.
    for (const QJsonValue &g : friends.data[QStringLiteral("myFriendList")].toArray())
        count += int(g[QStringLiteral("friends")].toArray().size());
    QVERIFY(count >= 5);
    const auto applies = api.post(QStringLiteral("/corvale/imUserFriend/checkFriendApply"), {}, token);
    bool pending = false;
    // Status 0 is what counts as pending here; one such application among any others is enough.
    for (const QJsonValue &v : applies.data.toArray())
        pending = pending || v[QStringLiteral("status")].toInt() == 0;
    QVERIFY(pending);

    const auto convs =
        api.post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                 {{QStringLiteral("pageNumber"), 1}, {QStringLiteral("pageSize"), 500}}, token);
    int groups = 0, restricted = 0;
    for (const QJsonValue &c : convs.data.toArray()) {
        if (c[QStringLiteral("imGroup")][QStringLiteral("groupType")].toInt() == 1) {
            ++groups;
            // The comparison adds 0 or 1, so group statuses 0 and 2 give a restricted count of 1,
            // whatever the non-zero value is.
            restricted += c[QStringLiteral("imGroup")][QStringLiteral("groupStatus")].toInt() != 0;
        }
    }
    QCOMPARE(groups, 2);
    QCOMPARE(restricted, 1);
    // With exactly two conversations of group type 1, at least two more must be of another type.
    QVERIFY(convs.data.toArray().size() >= 4);
    const auto feed = api.post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList"),
                               {{QStringLiteral("pageNum"), 1}, {QStringLiteral("pageSize"), 10}}, token);
    QVERIFY(feed.data[QStringLiteral("listImFriendCircle")].toArray().size() >= 2);
    // Avatars are served.
    const QString avatar = login.data[QStringLiteral("userInfo")][QStringLiteral("avatar")].toString();
    const auto img = api.fetch(avatar);
    QCOMPARE(img.httpStatus, 200);
    QCOMPARE(img.contentType, QByteArray("image/png"));
    QCOMPARE(api.get(QStringLiteral("/corvale/sys/getNotice/1"), token).code, 200);

    // A second start with --seed leaves the data alone.
    server.stop();
    QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
    // Relies on the word "skipped" in the server's output; the seeded data is not counted again.
    QVERIFY(server.output().contains(QStringLiteral("skipped")));
}

void tst_DevServerTransport::adminOnlyOnLoopback() {
    QHostAddress external;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            external = a;
            break;
        }
    }
    // Without such an address the admin refusal cannot be exercised, so the test is skipped rather
    // than failed.
    if (external.isNull())
        QSKIP("this machine has no non-loopback IPv4 address");
    DevServerProcess server;
    // Port 0 lets the operating system pick a free port; the actual one is then read through
    // baseUrl().
    QVERIFY(server.start({QStringLiteral("--listen"), external.toString() + QStringLiteral(":0")}));
    ApiClient api(server.baseUrl());
    // Confirms that requests really go to the external address, otherwise the 403 checks below
    // would say nothing about non-loopback access.
    QVERIFY(server.baseUrl().contains(external.toString()));
    const auto admin = api.post(QStringLiteral("/corvale/admin/notice"),
                                {{QStringLiteral("noticeTitle"), QStringLiteral("x")}});
    QCOMPARE(admin.code, 403);
    QCOMPARE(api.get(QStringLiteral("/corvale/admin/smsCode?mobile=13912345678")).code, 403);
    // The rest of the API answers as usual from there.
    QCOMPARE(api.post(QStringLiteral("/corvale/sys/checkMobile"),
                      {{QStringLiteral("mobile"), QStringLiteral("13912345678")}})
                 .code,
             200);
}

void tst_DevServerTransport::tls() {
    DevServerProcess server;
    QVERIFY(server.start({QStringLiteral("--tls")}));
    QVERIFY(server.baseUrl().startsWith(QStringLiteral("https://")));
    QVERIFY(server.wsUrl().startsWith(QStringLiteral("wss://")));
    const auto certs = QSslCertificate::fromPath(QDir(server.dataDir()).filePath(QStringLiteral("cert.pem")));
    QCOMPARE(certs.size(), 1);
    // The fingerprint is the SHA-256 digest as upper-case hex pairs joined by colons, so bytes
    // 0x0a 0xff would read "0A:FF".
    QCOMPARE(server.fingerprint(),
             QString::fromLatin1(certs.first().digest(QCryptographicHash::Sha256).toHex(':').toUpper()));

    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list instead of adding to it, so these clients trust the server's
    // own certificate and no other authority.
    trusting.setCaCertificates(certs);
    ApiClient api(server.baseUrl());
    api.setSslConfiguration(trusting);
    const TestUser u = TestUser::create(api, QStringLiteral("加密"));
    QVERIFY(u.id > 0);
    PushClient ws;
    ws.setSslConfiguration(trusting);
    QVERIFY(ws.open(server.wsUrl(), u.id, u.token));
    QVERIFY(barrier(api, ws, u.id));

    // The certificate is kept: a restart presents the same one.
    const QString first = server.fingerprint();
    server.stop();
    QVERIFY(server.start({QStringLiteral("--tls")}));
    QCOMPARE(server.fingerprint(), first);
}

void tst_DevServerTransport::tlsRejectsUnknownCertificate() {
    DevServerProcess server;
    QVERIFY(server.start({QStringLiteral("--tls")}));
    ApiClient api(server.baseUrl()); // system trust store only
    const auto r = api.post(QStringLiteral("/corvale/sys/checkMobile"),
                            {{QStringLiteral("mobile"), QStringLiteral("13912345678")}});
    // The failure must come from the TLS handshake itself, before any HTTP exchange, which is why
    // no API envelope can be present either.
    QCOMPARE(r.error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(!r.isEnvelope());

    PushClient ws;
    // The id and token are placeholders: the TLS handshake comes before the WebSocket upgrade
    // request, so the query plays no part in this failure.
    QVERIFY(!ws.openRaw(QUrl(server.wsUrl() + QStringLiteral("?userId=1&token=x"))));
}

// Supplies main() with a QCoreApplication, so the test needs no display. The .moc include that
// follows is required because the Q_OBJECT class is defined in this .cpp rather than in a header.
QTEST_GUILESS_MAIN(tst_DevServerTransport)
#include "tst_devserver_transport.moc"

// Connection limits of quorix-devserver: silent connections are closed after
// the idle time-out, and a request too big for its endpoint is refused from
// its head, before the body is read.

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "PushClient.h"
#include "RawHttpConnection.h"
#include "TestUser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTest>

using TestSupport::barrier;

// Runs two servers with the same tight limits, one plain and one with TLS, and checks when they
// hang up or refuse. Raw connections are used because the tests must send what a proper HTTP
// client would not: nothing, half a head, or a body that never ends. The idle tests come as a
// pair, one expecting silence to end a connection and the other expecting steady traffic to keep
// it. The size tests end with an ordinary API call, to show that the refusal did not harm the
// server.
class tst_DevServerLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void silentConnectionsAreClosed_data();
    void silentConnectionsAreClosed();
    void trafficKeepsConnectionsOpen();
    void oversizedRequestIsRefusedBeforeItsBody_data();
    void oversizedRequestIsRefusedBeforeItsBody();

private:
    // Connects to the server that the row asks for; the TLS one also needs the trust set up in
    // initTestCase.
    bool openRaw(RawHttpConnection &c, bool tls);

    // Both servers close connections silent for two seconds and take uploads
    // up to 4096 bytes (plus the multipart framing allowance of 64 KiB).
    const QStringList m_limits{QStringLiteral("--http-idle-timeout"), QStringLiteral("2"),
                               QStringLiteral("--ws-idle-timeout"),   QStringLiteral("2"),
                               QStringLiteral("--max-upload"),        QStringLiteral("4096")};
    DevServerProcess m_plain;
    DevServerProcess m_tls;
    QSslConfiguration m_trusting;
    std::unique_ptr<ApiClient> m_api;
    TestUser m_user;
};

void tst_DevServerLimits::initTestCase() {
    QVERIFY(m_plain.start(m_limits));
    // The TLS server has to be running before the next step, which reads the certificate from its
    // data directory.
    QVERIFY(m_tls.start(m_limits + QStringList{QStringLiteral("--tls")}));
    m_trusting = QSslConfiguration::defaultConfiguration();
    // Replaces the usual authorities with the server's own certificate, so that the handshake can
    // be verified and need not ignore errors.
    m_trusting.setCaCertificates(
        QSslCertificate::fromPath(QDir(m_tls.dataDir()).filePath(QStringLiteral("cert.pem"))));
    m_api = std::make_unique<ApiClient>(m_plain.baseUrl());
    // The account is made on the plain server, so the WebSocket tests, which need its id and
    // token, connect there.
    m_user = TestUser::create(*m_api, QStringLiteral("限制"));
    QVERIFY(m_user.id > 0);
}

void tst_DevServerLimits::cleanupTestCase() {
    m_plain.stop();
    m_tls.stop();
}

bool tst_DevServerLimits::openRaw(RawHttpConnection &c, bool tls) {
    return tls ? c.open(m_tls.baseUrl(), m_trusting) : c.open(m_plain.baseUrl());
}

// The kind tells how far the client gets before it falls silent. The kind named nothing has no
// branch of its own in the test: the connection is opened and then just waited on.
void tst_DevServerLimits::silentConnectionsAreClosed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("tls");
    QTest::newRow("REST, nothing ever sent") << "nothing" << false;
    QTest::newRow("REST, silent after a keep-alive request") << "after request" << false;
    QTest::newRow("REST, stopped half-way through a head") << "half head" << false;
    QTest::newRow("REST over TLS, nothing sent after the handshake") << "nothing" << true;
    QTest::newRow("WebSocket, no frame") << "websocket" << false;
}

void tst_DevServerLimits::silentConnectionsAreClosed() {
    QFETCH(QString, kind);
    QFETCH(bool, tls);
    if (kind == QLatin1String("websocket")) {
        PushClient ws;
        QVERIFY(ws.open(m_plain.wsUrl(), m_user.id, m_user.token));
        QVERIFY2(ws.waitClosed(), "the server closes a WebSocket that sends no frame");
        return;
    }
    RawHttpConnection c;
    QVERIFY(openRaw(c, tls));
    if (kind == QLatin1String("after request")) {
        c.send("GET /corvale/nothing HTTP/1.1\r\nHost: localhost\r\n\r\n");
        const auto r = c.readResponse();
        // The path does not exist, but a 404 is a complete answer and leaves the connection
        // reusable. Without the header check below, a server that closes after every reply would
        // pass as well.
        QCOMPARE(r.status, 404);
        QVERIFY2(!r.hasHeader("Connection", "close"), "the connection is kept alive at first");
    } else if (kind == QLatin1String("half head")) {
        // The text breaks off inside a header name and has no blank line, so the server cannot
        // treat the head as finished. Bytes that have arrived must not exempt the connection from
        // the time-out.
        c.send("POST /corvale/sys/login HTTP/1.1\r\nHost: localhost\r\nContent-Le");
    }
    QVERIFY2(c.waitClosed(), "the server closes a connection silent past --http-idle-timeout");
}

void tst_DevServerLimits::trafficKeepsConnectionsOpen() {
    // Something every quarter second, for well over two time-outs.
    RawHttpConnection rest;
    QVERIFY(openRaw(rest, false));
    PushClient ws;
    QVERIFY(ws.open(m_plain.wsUrl(), m_user.id, m_user.token));
    const QString heartbeat = QStringLiteral(R"({"code":"ping"})");
    // Five seconds cover two time-outs of two seconds with one to spare, while the 250 ms pause
    // stays far below a single one. A server that ignored traffic would hang up in the middle of
    // the loop.
    QDeadlineTimer until(5000);
    while (!until.hasExpired()) {
        rest.send("GET /corvale/nothing HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QCOMPARE(rest.readResponse().status, 404);
        ws.sendText(heartbeat);
        QTest::qWait(250);
    }
    QVERIFY(rest.isOpen());
    // The socket first has to work with the server once more, so that the check after it does not
    // rest on a stale state.
    QVERIFY(barrier(*m_api, ws, m_user.id));
    QVERIFY(ws.isOpen());
}

void tst_DevServerLimits::oversizedRequestIsRefusedBeforeItsBody_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("status");

    // None of these requests is sent in full: an answer can only come from
    // what the server has seen so far.
    const QByteArray login = "POST /corvale/sys/login HTTP/1.1\r\nHost: localhost\r\n";
    // 1 MiB is 1048576 bytes, so this length is over by a single byte.
    QTest::newRow("declared JSON body just over 1 MiB") << false << login + "Content-Length: 1048577\r\n\r\n"
                                                        << 413;
    // The limit for this endpoint is 4096 plus 65536 bytes of framing, together 69632; the
    // declared length is one more.
    QTest::newRow("declared upload over --max-upload")
        << false
        << QByteArray(
               "POST /corvale/file/upload?target=local&dir=chattingFiles HTTP/1.1\r\nHost: localhost\r\n"
               "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 69633\r\n\r\n")
        << 413;
    // The number does not fit into 32 bits, so the length has to be read as a wider integer to be
    // recognised as too large.
    QTest::newRow("declared length of a petabyte")
        << false << login + "Content-Length: 1000000000000000\r\n\r\n"
        << 413;
    QTest::newRow("declared, asking to continue")
        << false << login + "Content-Length: 2097152\r\nExpect: 100-continue\r\n\r\n"
        << 413;
    QTest::newRow("declared over TLS") << true << login + "Content-Length: 2097152\r\n\r\n" << 413;
    QByteArray chunked = login + "Transfer-Encoding: chunked\r\n\r\n";
    // Each chunk is 0x10000, or 65536, bytes. Sixteen of them make exactly 1 MiB and the
    // seventeenth goes over; all 32 come to 2 MiB. The closing chunk of size zero is left out, and
    // no length is declared, so the server has to count as it reads.
    for (int i = 0; i < 32; ++i)
        chunked += "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
    QTest::newRow("chunked body growing past 1 MiB, never ended") << false << chunked << 413;
    // The filler alone is 71680 bytes against a limit of 65536. It is the head that is too large
    // here, hence 431 and not 413.
    QTest::newRow("head growing past 64 KiB, never ended")
        << false << login + "X-Filler: " + QByteArray(70 * 1024, 'x') << 431;
}

void tst_DevServerLimits::oversizedRequestIsRefusedBeforeItsBody() {
    QFETCH(bool, tls);
    QFETCH(QByteArray, sent);
    QFETCH(int, status);
    RawHttpConnection c;
    QVERIFY(openRaw(c, tls));
    c.send(sent);
    const auto r = c.readResponse();
    QCOMPARE(r.status, status); // not 100 Continue, and no waiting for the body
    // The connection cannot be reused: body bytes still to come would be read as the start of the
    // next request.
    QVERIFY(r.hasHeader("Connection", "close"));
    const QJsonObject envelope = QJsonDocument::fromJson(r.body).object();
    // The JSON envelope repeats the HTTP status, so a client that reads just the body sees the
    // same refusal.
    QCOMPARE(envelope.value(QStringLiteral("code")).toInt(), status);
    QVERIFY(!envelope.value(QStringLiteral("message")).toString().isEmpty());
    // The server is still there and well.
    ApiClient api(tls ? m_tls.baseUrl() : m_plain.baseUrl());
    // This client starts out with default trust and needs the server's certificate for the TLS
    // rows, just as the raw connection did.
    if (tls)
        api.setSslConfiguration(m_trusting);
    QCOMPARE(api.post(QStringLiteral("/corvale/sys/checkMobile"),
                      {{QStringLiteral("mobile"), TestUser::nextMobile()}})
                 .code,
             200);
}

QTEST_GUILESS_MAIN(tst_DevServerLimits)
#include "tst_devserver_limits.moc"

// WebSocketManager against the loopback test backend with a hand-driven clock: one socket
// per connect, reconnection and its limit, manual disconnect, sends while offline or while
// the handshake runs, the heartbeat frame, and servers that close at once or never answer.
#include "Await.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestBackend.h"

#include "core/CurrentUser.h"
#include "net/CredentialStore.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace quorix;
using quorix::test::TestBackend;

namespace {

// A loopback TCP relay to a port; while silent it forwards nothing either way.
class TcpRelay : public QObject
{
public:
    // Checked as each chunk arrives, so it can be switched in the middle of a connection. Bytes
    // that arrive while it is true are read and discarded: setting it back to false does not
    // deliver them later.
    bool silent = false;

    explicit TcpRelay(quint16 target)
    {
        // Port 0 lets the system pick a free port, which port() reports afterwards.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this, target] {
            while (QTcpSocket *in = m_server.nextPendingConnection()) {
                // The outgoing socket is a child of the incoming one, which belongs to m_server,
                // so both ends go away with the relay at the latest.
                auto *out = new QTcpSocket(in);
                // Connecting is asynchronous. QTcpSocket buffers what is written while it is still
                // connecting, so an upgrade request that arrives early is not lost.
                out->connectToHost(QHostAddress::LocalHost, target);
                auto pipe = [this](QTcpSocket *from, QTcpSocket *to) {
                    connect(from, &QTcpSocket::readyRead, this, [this, from, to] {
                        // The bytes are taken out before silent is looked at. Left in the socket,
                        // they would be passed on with the next chunk once the relay speaks again.
                        const QByteArray bytes = from->readAll();
                        if (!silent)
                            to->write(bytes);
                    });
                };
                pipe(in, out);
                pipe(out, in);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

} // namespace

// Credential storage whose reads wait until release() (as the secret service does while it asks
// the user to unlock); a read answers the value as it is then, and reads after release() at once.
class HeldCredentials : public CredentialStore
{
public:
    QString value;
    int reads = 0;
    // Opens the gate through a zero timer, so waiting reads resume from the event loop and not
    // inside this call. Single shot matters: a repeating zero timer would fire on every pass of
    // the loop.
    void release()
    {
        m_held = false;
        m_gate.setSingleShot(true);
        m_gate.start(0);
    }
    QCoro::Task<CredentialResult> read(QString) override
    {
        // Counted before the wait, so a test can tell that a read has begun and is being held.
        ++reads;
        if (m_held)
            co_await qCoro(&m_gate, &QTimer::timeout);
        // The value is looked up after the wait. A read begun under "alice-token" answers
        // "bob-token" if the value was changed before release().
        co_return CredentialResult{CredentialResult::Ok, value, {}};
    }
    QCoro::Task<CredentialResult> write(QString, QString v) override
    {
        value = v;
        co_return CredentialResult{CredentialResult::Ok, {}, {}};
    }
    QCoro::Task<CredentialResult> remove(QString) override { co_return CredentialResult{CredentialResult::Ok, {}, {}}; }

private:
    bool m_held = true;
    QTimer m_gate;
};

// Two kinds of time run here. The manager's delays follow the manual clock and pass when a test
// calls clock.advance(), while sockets work in real time on the event loop. A test therefore
// advances the clock to make a timer due, then uses a QTRY macro or qWait to let the network catch
// up.
class WebSocketManagerTest : public QObject
{
    Q_OBJECT

private:
    // Lets a test start a send and go on while it is pending: the outcome is written through the
    // pointers, done last. The pointed-to variables must live until the coroutine finishes.
    static QCoro::Task<void> sendInto(WebSocketManager *socket, bool *result, bool *done)
    {
        const QJsonObject message{{"id", "1"}};
        *result = co_await socket->sendMessage(message, QStringLiteral("Chatting"));
        *done = true;
    }

    test::ManualClock clock;
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<StorageService> storage;
    CurrentUser user;
    std::unique_ptr<WebSocketManager> ws;

    // The manager gets plain pointers to storage and user, so both must outlive it. A test that
    // replaces storage has to call make() again before it connects.
    void make(const QUrl &url) { ws = std::make_unique<WebSocketManager>(url, storage.get(), &user); }

    // The end of connect() does not mean the socket is open, as the handshake may still be
    // running. Waiting for both sides matters because the client can see the connection open
    // before the backend has counted it, and the tests then use backend calls such as
    // wsCloseAll().
    bool openConnection()
    {
        test::await(ws->connect());
        return QTest::qWaitFor([this] { return ws->isOpen() && backend->wsOpenCount() > 0; }, 20000);
    }

    // A loopback port on which nobody listens.
    static QUrl deadUrl()
    {
        // Binding to port 0 finds a free port; once the probe is closed, connections to it are
        // refused instead of left hanging.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io").arg(port));
    }

private slots:
    // One clock serves the whole run and is not set back between tests, so elapsed time has to be
    // measured from a reading taken inside the test.
    void initTestCase() { Clock::setInstance(&clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    // Each test starts with a fresh backend, storage and manager. The user is a plain member that
    // tests clear or change, so it is set again here. Id 7 and this token are what the
    // connection's query is later compared with.
    void init()
    {
        backend = std::make_unique<TestBackend>();
        QVERIFY(backend->start());
        storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                   QStringLiteral("userToken"));
        test::await(storage->setItem(StorageService::TokenKey, QStringLiteral("s3cret-token")));
        user.set(SessionUser{7, QStringLiteral("alice"), QStringLiteral("Alice"), {}, QStringLiteral("13800000001")});
        make(backend->wsUrl());
    }

    void cleanup()
    {
        // The manager goes first because it still points into the storage.
        ws.reset();
        backend.reset();
        storage.reset();
    }

    void connectTwiceOpensOneSocketWithoutLoggingTheToken()
    {
        test::LogCapture log("quorix.realtime");
        // A QCoro task starts running when it is called, so the second connect() is made before
        // the first has been awaited. The third, further down, meets a socket that is already
        // open.
        auto first = ws->connect();
        auto second = ws->connect();
        test::await(std::move(first));
        test::await(std::move(second));
        QTRY_VERIFY_WITH_TIMEOUT(ws->isOpen(), 20000);
        test::await(ws->connect());
        // Gives a surplus socket time to reach the backend before the connections are counted.
        QTest::qWait(50);

        QCOMPARE(backend->wsConnections().size(), 1);
        const QUrlQuery query(backend->wsConnections().first());
        QCOMPARE(query.queryItemValue(QStringLiteral("userId")), QStringLiteral("7"));
        QCOMPARE(query.queryItemValue(QStringLiteral("token")), QStringLiteral("s3cret-token"));
        QVERIFY(log.contains(QStringLiteral("🔹 WebSocket 已经连接，无需重复连接")));
        // All three calls together may log one attempt. The address is logged with the user id,
        // and the loop below checks that no line holds any part of the token.
        QCOMPARE(log.count(QStringLiteral("🔹 尝试连接 WebSocket: ")), 1);
        QVERIFY(log.contains(QStringLiteral("userId=7")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
    }

    // The session ends (and the next user signs in) while the credential storage is still
    // reading the token for the first user's connection: no connection is opened as the first
    // user; the one the next user's sign-in asked for is opened as that user.
    void connectionAskedForByAnEndedSessionIsNotOpened()
    {
        auto held = std::make_unique<HeldCredentials>();
        // Taken before the move. Moving the unique_ptr leaves the object where it is, so the
        // reference stays valid as long as storage lives.
        HeldCredentials &credentials = *held;
        storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), std::move(held),
                                                   QStringLiteral("userToken"));
        make(backend->wsUrl());
        credentials.value = QStringLiteral("alice-token");
        auto first = ws->connect();
        // Makes sure the first connect() is already held in the token read; otherwise the session
        // would end before there was anything to cancel.
        QTRY_COMPARE(credentials.reads, 1);

        ws->disconnect();
        user.clear();
        user.set(SessionUser{8, QStringLiteral("bob"), QStringLiteral("Bob"), {}, QStringLiteral("13800000002")});
        // Changed before release(), so even the first user's read answers the new token. A
        // leftover connection would therefore show up as a second entry or as userId 7, not by its
        // token.
        credentials.value = QStringLiteral("bob-token");
        auto second = ws->connect();
        credentials.release();
        test::await(std::move(first));
        test::await(std::move(second));
        QTRY_VERIFY_WITH_TIMEOUT(ws->isOpen(), 20000);
        QTest::qWait(50);
        QCOMPARE(backend->wsConnections().size(), 1);
        const QUrlQuery query(backend->wsConnections().first());
        QCOMPARE(query.queryItemValue(QStringLiteral("userId")), QStringLiteral("8"));
        QCOMPARE(query.queryItemValue(QStringLiteral("token")), QStringLiteral("bob-token"));
    }

    void noUserRecordMeansNoConnection()
    {
        user.clear();
        test::LogCapture log("quorix.realtime");
        test::await(ws->connect());
        QTest::qWait(100);
        QVERIFY(!ws->isConnected());
        QVERIFY(backend->wsConnections().isEmpty());
        QVERIFY(log.contains(QStringLiteral("没有已加载的用户")));
    }

    // The retry line, with its number, is logged as soon as the drop is noticed, before the delay
    // has run. The clock then stops at 4999 ms with still one connection, and the last millisecond
    // makes the second one due.
    void serverCloseLeadsToOneReconnectAfterFiveSeconds()
    {
        QVERIFY(openConnection());
        QSignalSpy reconnected(ws.get(), &WebSocketManager::reconnected);
        test::LogCapture log("quorix.realtime");
        backend->wsCloseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!ws->isConnected(), 20000);
        QVERIFY(log.contains(QStringLiteral("🔄 尝试重新连接 WebSocket (1)")));
        // Heartbeat ticks while waiting do not stack further reconnections.
        clock.advance(4999);
        QCOMPARE(backend->wsConnections().size(), 1);
        QCOMPARE(log.count(QStringLiteral("🔄 尝试重新连接")), 1);
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(backend->wsConnections().size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ws->isOpen(), 20000);
        QCOMPARE(ws->reconnectAttempts(), 0); // a success starts the count again
        // The spy was created after the first opening, so the one signal it holds belongs to the
        // reopening.
        QCOMPARE(reconnected.size(), 1);
    }

    void unreachableServerIsTriedLessOftenAfterAHundredAttempts()
    {
        make(deadUrl());
        test::LogCapture log("quorix.realtime");
        const qint64 start = clock.nowMs();
        test::await(ws->connect());
        for (int i = 0; i < 100; ++i) {
            // Each refused connection needs real time to fail before the next retry is scheduled.
            // Advancing the clock earlier would find no timer to fire.
            QTRY_VERIFY_WITH_TIMEOUT(ws->reconnectPending(), 20000);
            clock.advance(WebSocketManager::ReconnectDelayMs);
            // Compared without waiting: the count rises inside advance(), when the retry timer
            // fires, not when the retry is scheduled.
            QCOMPARE(ws->reconnectAttempts(), i + 1);
        }
        // A hundred delays must add up to at least 500,000 ms, that is 5000 ms for each attempt.
        QVERIFY(clock.nowMs() - start >= 500'000);
        QCOMPARE(log.count(QStringLiteral("🔄 尝试重新连接")), 100);

        // Past the limit it never gives up: one attempt a minute, not every five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(ws->reconnectPending(), 20000);
        QVERIFY(log.contains(QStringLiteral("之后每分钟重试一次")));
        // One millisecond short of the slow delay the count is still 100, and the next millisecond
        // makes it 101. The round after that shows that the slow pace stays.
        clock.advance(WebSocketManager::SlowReconnectDelayMs - 1);
        QCOMPARE(ws->reconnectAttempts(), 100);
        clock.advance(1);
        QCOMPARE(ws->reconnectAttempts(), 101);
        QTRY_VERIFY_WITH_TIMEOUT(ws->reconnectPending(), 20000);
        clock.advance(WebSocketManager::SlowReconnectDelayMs);
        QCOMPARE(ws->reconnectAttempts(), 102);
    }

    // A peer that vanished without closing: nothing comes back, and the connection is dropped
    // and reopened within about ten seconds.
    void silentPeerCountsAsADrop()
    {
        // The connection goes through a relay that can swallow everything, as a network that
        // went away without a word would.
        TcpRelay relay(backend->wsUrl().port());
        make(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io").arg(relay.port())));
        QVERIFY(openConnection());
        relay.silent = true;
        test::LogCapture log("quorix.realtime");
        // Five heartbeats at most are allowed for noticing the silence. The short real wait in
        // each round lets the socket's own events run.
        for (int i = 0; i < 5 && ws->isOpen(); ++i) {
            clock.advance(WebSocketManager::HeartbeatMs);
            QTest::qWait(20);
        }
        QVERIFY(!ws->isOpen());
        QVERIFY(log.contains(QStringLiteral("连接无响应")));
        QVERIFY(ws->reconnectPending());
        // Must come before the clock moves on, or the relay would swallow the new handshake as
        // well.
        relay.silent = false;
        clock.advance(WebSocketManager::ReconnectDelayMs);
        QTRY_VERIFY_WITH_TIMEOUT(ws->isOpen(), 20000);
        // An answering peer keeps the connection however long it lasts.
        for (int i = 0; i < 10; ++i) {
            clock.advance(WebSocketManager::HeartbeatMs);
            // Waits for the ping to reach the backend, then a little longer for the answer to come
            // back, so that the next heartbeat finds a peer that has answered. Ten rounds are
            // twice what the silent peer was given.
            QTRY_VERIFY_WITH_TIMEOUT(backend->wsFrames().size() >= i + 1, 20000);
            QTest::qWait(20);
        }
        QVERIFY(ws->isOpen());
    }

    // A message over the size limit is not taken; the connection is reopened.
    void oversizedMessageIsDropped()
    {
        QVERIFY(openConnection());
        QSignalSpy frames(ws.get(), &WebSocketManager::frameReceived);
        test::LogCapture log("quorix.realtime");
        // Each 'x' is one byte in UTF-8, so the message is exactly one byte over the limit.
        backend->wsSendToAll(QString(WebSocketManager::MaxIncomingMessageBytes + 1, QLatin1Char('x')));
        QTRY_VERIFY_WITH_TIMEOUT(!ws->isOpen(), 20000);
        QVERIFY(frames.isEmpty());
        QVERIFY(log.contains(QStringLiteral("已丢弃")));
        QVERIFY(ws->reconnectPending());
    }

    void disconnectStopsReconnectionUntilTheNextConnect()
    {
        QVERIFY(openConnection());
        test::LogCapture log("quorix.realtime");
        ws->disconnect();
        QVERIFY(!ws->isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(backend->wsOpenCount(), 0, 20000);
        // A minute is twelve times the five-second delay, so a reconnection left scheduled would
        // have fired by now.
        clock.advance(60'000);
        QCOMPARE(backend->wsConnections().size(), 1);
        QVERIFY(log.contains(QStringLiteral("🔴 关闭 WebSocket 连接")));
        QCOMPARE(log.count(QStringLiteral("🔄 尝试重新连接")), 0);

        QVERIFY(openConnection());
        QCOMPARE(backend->wsConnections().size(), 2);
        QCOMPARE(ws->reconnectAttempts(), 0);
    }

    // The clock is not advanced after the drop, so the manager stays in its waiting period. The
    // send must answer false there, and the pause shows that nothing reaches the backend
    // afterwards.
    void sendWhileWaitingReturnsFalseAndSendsNothing()
    {
        QVERIFY(openConnection());
        backend->wsCloseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!ws->isConnected(), 20000);
        QVERIFY(!test::await(ws->sendMessage(QJsonObject{{"id", "1"}}, QStringLiteral("Chatting"))));
        QTest::qWait(50);
        QVERIFY(backend->wsFrames().isEmpty());
    }

    void heartbeatFrameIsExactlyPing()
    {
        QVERIFY(openConnection());
        clock.advance(WebSocketManager::HeartbeatMs);
        // Compares the whole list, so both the exact text and the absence of other frames are
        // checked.
        QTRY_COMPARE_WITH_TIMEOUT(backend->wsFrames(), QStringList{QStringLiteral(R"({"code":"ping"})")}, 20000);
        clock.advance(WebSocketManager::HeartbeatMs);
        QTRY_COMPARE_WITH_TIMEOUT(backend->wsFrames().size(), 2, 20000);
    }

    void sendDuringHandshakeIsDeliveredOnceOpen()
    {
        auto connecting = ws->connect();
        test::await(std::move(connecting));
        QVERIFY(ws->isConnected());
        QVERIFY(!ws->isOpen());
        // Sent between isConnected() and isOpen(): the send waits for the handshake and then
        // answers true. The frame wraps the arguments, so "Chatting" becomes code and {"id":"42"}
        // becomes message.
        const bool sent = test::await(ws->sendMessage(QJsonObject{{"id", "42"}}, QStringLiteral("Chatting")));
        QVERIFY(sent);
        QTRY_COMPARE_WITH_TIMEOUT(backend->wsFrames().size(), 1, 20000);
        QCOMPARE(backend->wsFrames().first(), QStringLiteral(R"({"code":"Chatting","message":{"id":"42"}})"));
    }

    void handshakeNeverAnsweredFailsPendingSendAndReconnects()
    {
        // A server that takes the TCP connection and never answers the upgrade request.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> accepted;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                accepted.append(s);
        });
        make(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io").arg(silent.serverPort())));
        test::LogCapture log("quorix.realtime");
        test::await(ws->connect());
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 20000);

        bool done = false;
        // Starts as true so that the false checked below can come only from the send itself.
        bool result = true;
        auto sender = sendInto(ws.get(), &result, &done);
        QTest::qWait(50);
        // The handshake limit runs on the manual clock, so however long the real wait is, the send
        // stays pending until the clock is advanced.
        QVERIFY(!done);
        clock.advance(WebSocketManager::HandshakeTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(!result);
        QVERIFY(!ws->isConnected());
        QVERIFY(ws->reconnectPending());
        QVERIFY(log.contains(QStringLiteral("❌ WebSocket 发生错误: ")));
    }

    void serverThatClosesAtOnceIsRetried()
    {
        // A server that keeps closing the connection right after opening it is retried each time.
        QVERIFY(openConnection());
        for (int round = 1; round <= 3; ++round) {
            backend->wsCloseAll();
            QTRY_VERIFY_WITH_TIMEOUT(ws->reconnectPending(), 20000);
            clock.advance(WebSocketManager::ReconnectDelayMs);
            QTRY_VERIFY_WITH_TIMEOUT(ws->isOpen(), 20000);
            // Each successful opening sets the count back, so repeated short connections do not
            // add up towards the slow retry pace.
            QCOMPARE(ws->reconnectAttempts(), 0);
        }
        // The first connection and one for each of the three rounds.
        QCOMPARE(backend->wsConnections().size(), 4);
    }
};

// Sockets and timers need an event loop but no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(WebSocketManagerTest)
#include "tst_websocketmanager.moc"

// The calling kit's service of quorix-devserver: who may sign in, how a call
// rings, is answered, relayed and ended, and what each side is told.

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "TestUser.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Plays both ends of a call against one running devserver, speaking JSON frames over WebSocket.
// initTestCase starts the server, creates four accounts and makes some of them friends; each test
// then signs in its own connections, usually places a call through ring, and checks the frames
// each side receives. Frames pile up in KitClient, where waitFor consumes them in order and frames
// looks at the whole history. To show that something was not sent, a test first makes a ping round
// trip, so that the absence means more than a slow delivery.
constexpr qint64 kAppId = 1400000001;

// One kit's connection to the service, keeping every frame it was sent.
class KitClient : public QObject {
public:
    bool open(const QString &url) {
        // Connected before the socket opens, so that no frame can arrive unrecorded.
        connect(&m_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &t) { m_frames.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(QUrl(url));
        return connected.wait(20000) || m_socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QJsonObject &frame) {
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // Signs in; the login answer's code ("" on success).
    QString login(qint64 appId, const QString &kitId, const QString &sig) {
        send({{"type", "login"}, {"sdkAppId", appId}, {"userId", kitId}, {"userSig", sig}});
        const auto r = waitFor("login");
        // A missing code reads as "", which is success. Silence gets a text of its own, so it can
        // never pass for a successful login.
        return r ? r->value("code").toString() : QStringLiteral("<no answer>");
    }
    // Searches from m_seen onwards and moves it just past the match, so a frame is returned once
    // and the frames skipped on the way are out of reach for later waits. With incoming, signal,
    // ended received, waiting for signal sets m_seen to 2; a later wait for incoming finds
    // nothing, though frames still lists it. Without a match m_seen stays put.
    std::optional<QJsonObject> waitFor(const QString &type,
                                       const std::function<bool(const QJsonObject &)> &pred = {},
                                       int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            for (qsizetype i = m_seen; i < m_frames.size(); ++i) {
                const QJsonObject &f = m_frames[i];
                if (f.value("type").toString() == type && (!pred || pred(f))) {
                    m_seen = i + 1;
                    return f;
                }
            }
            // Checked after the scan, so frames that came just before a close are still found. A
            // closed connection ends the wait at once instead of using up the timeout.
            if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            // Runs the event loop; without it the socket would deliver nothing and the loop would
            // spin on the same frames.
            QTest::qWait(10);
        }
    }
    QList<QJsonObject> frames(const QString &type) const {
        QList<QJsonObject> out;
        for (const auto &f : m_frames)
            if (f.value("type").toString() == type)
                out.append(f);
        return out;
    }
    // A ping round trip: everything the service sent before it has arrived.
    bool barrier() {
        // Waiting for the pong also moves m_seen past everything before it, so check earlier
        // frames with frames, not waitFor.
        send({{"type", "ping"}});
        return waitFor("pong").has_value();
    }
    bool waitClosed(int timeoutMs = 20000) {
        // The disconnected signal may have fired already, and a spy set up now would wait for it
        // in vain.
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy closed(&m_socket, &QWebSocket::disconnected);
        return closed.wait(timeoutMs);
    }
    QWebSocket &socket() { return m_socket; }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_frames;
    // Index of the first frame waitFor has not passed yet; frames ignores it.
    qsizetype m_seen = 0;
};

// An account together with what the calling service wants at login: its id there, made of the
// mobile, an underscore and the numeric user id, and the signature the server issued for it.
struct KitUser {
    TestUser user;
    QString kitId;
    QString sign;
};

} // namespace

class tst_DevServerCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signIn_data();
    void signIn();
    void framesBeforeSignInCloseTheConnection();
    void answeredCallRelaysAndEnds();
    void unansweredEndings_data();
    void unansweredEndings();
    void busyCalleeHearsOfAMissedCall();
    void callsOnlyBetweenFriends();
    void strangersCannotTouchACall();
    void lostConnectionEndsTheCall();
    void signOutWhileRinging_data();
    void signOutWhileRinging();
    void callLogKeepsOnlyTheOutcome();

private:
    KitUser kitUser(const QString &name);
    std::unique_ptr<KitClient> signedIn(const KitUser &u);
    // a calls b; the call id, or "" when b heard nothing.
    QString ring(KitClient &a, const KitUser &callee, KitClient &b, const QString &media = "audio");
    QString hmacSign(const QString &kitId, qint64 expiry) const;

    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
    QString m_kitUrl;
    // a and b are friends, and so are c and b. a and c are not, which makes c a friend of a friend
    // for a; the stranger has no friends at all.
    KitUser m_a, m_b, m_c, m_stranger;
};

void tst_DevServerCalls::initTestCase() {
    // Short ring and absence limits keep the timeout cases quick.
    QVERIFY(m_server.start({"--call-ring-timeout", "2", "--call-gone-timeout", "1"}));
    // Only after start, since the server picks its ports when it runs and the addresses are read
    // from what it prints.
    m_api = std::make_unique<ApiClient>(m_server.baseUrl());
    m_kitUrl = m_server.wsUrl();
    // The calling service shares host and port with the push socket and differs only in the path.
    m_kitUrl.replace("/socket.io", "/callkit");
    m_a = kitUser("通话甲");
    m_b = kitUser("通话乙");
    m_c = kitUser("通话丙");
    m_stranger = kitUser("通话陌生人");
    QVERIFY(TestUser::befriend(*m_api, m_a.user, m_b.user));
    QVERIFY(TestUser::befriend(*m_api, m_c.user, m_b.user));
}

void tst_DevServerCalls::cleanupTestCase() {
    m_server.stop();
}

// Registers an account and asks the REST side for its signature. Problems are only logged here,
// because QVERIFY returns without a value and cannot be used in a function that returns one; they
// surface in the tests that use the account.
KitUser tst_DevServerCalls::kitUser(const QString &name) {
    KitUser k;
    k.user = TestUser::create(*m_api, name);
    const auto info = m_api->post("/corvale/imUser/getUserAccountInfo", {}, k.user.token);
    k.kitId = k.user.mobile + "_" + QString::number(k.user.id);
    k.sign = info.data["userSign"].toString();
    if (info.data["trcSdkAppId"].toInteger() != kAppId)
        qWarning() << "unexpected application id" << info.data["trcSdkAppId"];
    return k;
}

// Opens a fresh connection on each call and returns it even if the login failed, with a warning in
// the log. The caller owns it, and the connection closes when the pointer goes out of scope at the
// end of the test.
std::unique_ptr<KitClient> tst_DevServerCalls::signedIn(const KitUser &u) {
    auto k = std::make_unique<KitClient>();
    if (!k->open(m_kitUrl) || !k->login(kAppId, u.kitId, u.sign).isEmpty())
        qWarning() << "could not sign in" << u.kitId;
    return k;
}

// Succeeds only if both sides agree: the caller gets "calling" with its own seq back, and the
// callee gets "incoming" with the same call id. The fixed seq can be reused for a second ring on
// the same connection, because waitFor has already moved past the earlier answer.
QString tst_DevServerCalls::ring(KitClient &a, const KitUser &callee, KitClient &b, const QString &media) {
    a.send({{"type", "call"}, {"seq", 7}, {"callee", callee.kitId}, {"media", media}, {"userData", "msg-1"}});
    const auto placed = a.waitFor("calling");
    if (!placed || placed->value("seq").toInt() != 7)
        return {};
    const QString id = placed->value("callId").toString();
    const auto incoming = b.waitFor("incoming", [&](const QJsonObject &f) { return f["callId"] == id; });
    return incoming ? id : QString();
}

// Builds a signature the way the server does, from the key in its data dir, so a test can choose
// the expiry. The digest covers application id, kit id and expiry, joined by newlines, and the
// result is the expiry, a dot and 64 hex digits. For expiry 1700000000 the signed text is
// 1400000001, the kit id and 1700000000 on three lines, and the result starts with "1700000000.".
// Returns "" when the key file cannot be opened.
QString tst_DevServerCalls::hmacSign(const QString &kitId, qint64 expiry) const {
    QFile f(m_server.dataDir() + "/kit-secret");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray secret = QByteArray::fromHex(f.readAll().trimmed());
    const QByteArray message =
        QByteArray::number(kAppId) + '\n' + kitId.toUtf8() + '\n' + QByteArray::number(expiry);
    return QString::number(expiry) + "." +
           QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256).toHex();
}

void tst_DevServerCalls::signIn_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::newRow("issued signature") << "valid"
                                      << "";
    QTest::newRow("the old constant-hash form") << "sha256"
                                                << "bad-signature";
    QTest::newRow("forged digest") << "forged"
                                   << "bad-signature";
    QTest::newRow("expiry moved later") << "moved expiry"
                                        << "bad-signature";
    QTest::newRow("another user's signature") << "other user"
                                              << "bad-signature";
    QTest::newRow("expired, signed with the server's secret") << "expired"
                                                              << "expired-signature";
    QTest::newRow("no signature") << "empty"
                                  << "bad-signature";
    QTest::newRow("wrong application id") << "app id"
                                          << "bad-app";
    QTest::newRow("mobile does not match the id") << "mobile"
                                                  << "bad-user";
}

void tst_DevServerCalls::signIn() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QString kitId = m_a.kitId;
    QString sig = m_a.sign;
    qint64 appId = kAppId;
    // The forged and moved-expiry rows cut the signature at this dot.
    QVERIFY(sig.contains('.'));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each kind changes one input. Moving the expiry turns 1700000000.ab into 1700001000.ab, and
    // the digest no longer fits because it covers the expiry. The application id and mobile rows
    // break the digest as well, yet expect bad-app and bad-user, so those answers must win over
    // bad-signature. The expired row has a correct digest, leaving the time as the only reason to
    // refuse.
    if (kind == "sha256")
        sig = QCryptographicHash::hash("quorix-devserver-sign:" + QByteArray::number(m_a.user.id),
                                       QCryptographicHash::Sha256)
                  .toHex();
    else if (kind == "forged")
        sig = sig.left(sig.indexOf('.') + 1) + QString(64, 'a');
    else if (kind == "moved expiry")
        sig = QString::number(sig.left(sig.indexOf('.')).toLongLong() + 1000) + sig.mid(sig.indexOf('.'));
    else if (kind == "other user")
        sig = m_b.sign;
    else if (kind == "expired")
        sig = hmacSign(kitId, now - 5);
    else if (kind == "empty")
        sig.clear();
    else if (kind == "app id")
        appId = 1400000002;
    else if (kind == "mobile")
        kitId = m_b.user.mobile + "_" + QString::number(m_a.user.id);
    KitClient k;
    QVERIFY(k.open(m_kitUrl));
    QCOMPARE(k.login(appId, kitId, sig), code);
    // A good login leaves a connection that still answers a ping; a refused one gets its code
    // first and is then closed by the server.
    if (code.isEmpty()) {
        QVERIFY(k.barrier());
    } else {
        QVERIFY(k.waitClosed());
    }
}

void tst_DevServerCalls::framesBeforeSignInCloseTheConnection() {
    KitClient k;
    QVERIFY(k.open(m_kitUrl));
    k.send({{"type", "call"}, {"seq", 1}, {"callee", m_b.kitId}, {"media", "audio"}});
    QVERIFY(k.waitClosed());
    // Final, since nothing more can arrive on a closed connection.
    QVERIFY(k.frames("calling").isEmpty());

    // A signature computed with the server's own secret and a future expiry is good:
    // the expired case above fails for its expiry alone.
    KitClient ok;
    QVERIFY(ok.open(m_kitUrl));
    QCOMPARE(ok.login(kAppId, m_a.kitId, hmacSign(m_a.kitId, QDateTime::currentSecsSinceEpoch() + 60)),
             QString());
}

void tst_DevServerCalls::answeredCallRelaysAndEnds() {
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    // Video rather than the default audio, so the check below shows that the media is passed on
    // and not just assumed.
    const QString id = ring(*a, m_b, *b, "video");
    QVERIFY(!id.isEmpty());
    const QJsonObject incoming = b->frames("incoming").last();
    QCOMPARE(incoming["caller"].toString(), m_a.kitId);
    QCOMPARE(incoming["callees"].toArray(), QJsonArray{m_b.kitId});
    QCOMPARE(incoming["media"].toString(), QString("video"));
    QCOMPARE(incoming["userData"].toString(), QString("msg-1"));

    // Nothing is relayed while it rings.
    a->send({{"type", "signal"}, {"callId", id}, {"sdp", QJsonObject{{"type", "offer"}, {"sdp", "early"}}}});
    // The server must have handled the early offer before b accepts. The two frames travel on
    // different connections, so without this wait the accept could overtake it and the offer would
    // be relayed.
    QVERIFY(a->barrier());

    b->send({{"type", "accept"}, {"callId", id}});
    QVERIFY(a->waitFor("answered"));
    QVERIFY(b->waitFor("answered"));

    const QJsonObject offer{{"type", "offer"}, {"sdp", "v=0 offer"}};
    const QJsonObject ice{{"mlineindex", 0}, {"candidate", "candidate:1 1 UDP 1 127.0.0.1 5000 typ host"}};
    a->send({{"type", "signal"}, {"callId", id}, {"sdp", offer}});
    b->send({{"type", "signal"}, {"callId", id}, {"ice", ice}});
    // The first signal b ever gets has to be this offer; its text differs from the early one, so a
    // late relay of that would show here.
    const auto gotOffer = b->waitFor("signal");
    QVERIFY(gotOffer);
    QCOMPARE((*gotOffer)["sdp"].toObject(), offer);
    const auto gotIce = a->waitFor("signal");
    QVERIFY(gotIce);
    QCOMPARE((*gotIce)["ice"].toObject(), ice);
    QCOMPARE(b->frames("signal").size(), 1); // the early offer was dropped

    // Gives the call a known minimum length for the check on seconds below.
    QTest::qWait(200);
    b->send({{"type", "hangup"}, {"callId", id}});
    for (KitClient *side : {a.get(), b.get()}) {
        const auto ended = side->waitFor("ended");
        QVERIFY(ended);
        QCOMPARE((*ended)["reason"].toString(), QString("hangup"));
        // Both sides are told who ended it, including b, who did so itself.
        QCOMPARE((*ended)["by"].toString(), m_b.kitId);
        QVERIFY((*ended)["seconds"].toDouble() >= 0.2);
        QCOMPARE((*ended)["seconds"], side == a.get() ? b->frames("ended").value(0)["seconds"]
                                                      : a->frames("ended").value(0)["seconds"]);
    }
    // Both are free for the next call.
    QVERIFY(!ring(*a, m_b, *b).isEmpty());
    // The last "calling" frame belongs to the second ring; the first one's id is already over.
    a->send({{"type", "cancel"}, {"callId", a->frames("calling").last()["callId"]}});
    // The loop above consumed the first call's "ended", so this waits for the second call's.
    QVERIFY(b->waitFor("ended"));
}

void tst_DevServerCalls::unansweredEndings_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("reason");
    QTest::newRow("caller cancels") << "cancel"
                                    << "cancelled";
    // Before the answer a hangup counts as the gentler action of that side: cancelled when it
    // comes from the caller, rejected when it comes from the callee.
    QTest::newRow("caller hangs up before the answer") << "caller hangup"
                                                       << "cancelled";
    QTest::newRow("callee rejects") << "reject"
                                    << "rejected";
    QTest::newRow("callee hangs up while it rings") << "callee hangup"
                                                    << "rejected";
    // With no action the server's own ring limit ends the call. initTestCase sets it to 2 s, well
    // within the 20 s that waitFor allows.
    QTest::newRow("nobody answers") << ""
                                    << "noResponse";
}

void tst_DevServerCalls::unansweredEndings() {
    QFETCH(QString, action);
    QFETCH(QString, reason);
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    const QString id = ring(*a, m_b, *b);
    QVERIFY(!id.isEmpty());
    if (action == "cancel")
        a->send({{"type", "cancel"}, {"callId", id}});
    else if (action == "caller hangup")
        a->send({{"type", "hangup"}, {"callId", id}});
    else if (action == "reject")
        b->send({{"type", "reject"}, {"callId", id}});
    else if (action == "callee hangup")
        b->send({{"type", "hangup"}, {"callId", id}});
    // Both sides get the same reason, the one that acted as well as the other.
    for (KitClient *side : {a.get(), b.get()}) {
        const auto ended = side->waitFor("ended");
        QVERIFY(ended);
        QCOMPARE((*ended)["callId"].toString(), id);
        QCOMPARE((*ended)["reason"].toString(), reason);
        // The length is given only for calls that were answered.
        QVERIFY(!ended->contains("seconds"));
    }
    // An answer after the end changes nothing.
    b->send({{"type", "accept"}, {"callId", id}});
    QVERIFY(a->barrier());
    QVERIFY(a->frames("answered").isEmpty());
}

void tst_DevServerCalls::busyCalleeHearsOfAMissedCall() {
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    auto c = signedIn(m_c);
    const QString first = ring(*a, m_b, *b);
    QVERIFY(!first.isEmpty());
    b->send({{"type", "accept"}, {"callId", first}});
    QVERIFY(a->waitFor("answered"));

    // A busy callee still gets "incoming" for the second call, which is why ring returns an id
    // here; "ended" with reason busy follows for both sides. That pair is how b learns of the call
    // it missed.
    const QString second = ring(*c, m_b, *b);
    QVERIFY(!second.isEmpty());
    for (KitClient *side : {c.get(), b.get()}) {
        const auto ended =
            side->waitFor("ended", [&](const QJsonObject &f) { return f["callId"] == second; });
        QVERIFY(ended);
        QCOMPARE((*ended)["reason"].toString(), QString("busy"));
    }
    // The first call goes on.
    a->send({{"type", "signal"}, {"callId", first}, {"sdp", QJsonObject{{"type", "offer"}, {"sdp", "x"}}}});
    // Relaying still works for the first call after the second was turned away.
    QVERIFY(b->waitFor("signal"));
    QVERIFY(a->frames("ended").isEmpty());
    // A caller already in a call cannot place another.
    a->send({{"type", "call"}, {"seq", 9}, {"callee", m_b.kitId}, {"media", "audio"}});
    const auto refused = a->waitFor("callFailed");
    QVERIFY(refused);
    QCOMPARE((*refused)["reason"].toString(), QString("inCall"));
    a->send({{"type", "hangup"}, {"callId", first}});
    QVERIFY(b->waitFor("ended", [&](const QJsonObject &f) { return f["callId"] == first; }));
}

void tst_DevServerCalls::callsOnlyBetweenFriends() {
    auto a = signedIn(m_a);
    // The stranger has to be online, or the check at the end could not tell a refused call from
    // one that merely found nobody.
    auto s = signedIn(m_stranger);
    // Each row is wrong in one way. The fifth joins b's mobile to c's user id, both real, and must
    // still be unknown, since the two halves have to belong to one account. The last calls a
    // friend, so only the media is at fault.
    const struct {
        QString callee;
        QString media;
        QString reason;
    } cases[] = {
        {m_stranger.kitId, "audio", "notFriend"},
        {m_c.kitId, "audio", "notFriend"}, // a friend of a friend
        {m_a.kitId, "audio", "self"},
        {"13800000000_999999", "audio", "noUser"},
        {m_b.user.mobile + "_" + QString::number(m_c.user.id), "audio", "noUser"},
        {m_b.kitId, "screen", "badMedia"},
    };
    int seq = 100;
    for (const auto &c : cases) {
        // A new seq for each row, 101 to 106, so a refusal can be matched to the request that
        // caused it.
        a->send({{"type", "call"}, {"seq", ++seq}, {"callee", c.callee}, {"media", c.media}});
        const auto refused = a->waitFor("callFailed");
        QVERIFY2(refused, qPrintable(c.callee));
        QCOMPARE((*refused)["seq"].toInt(), seq);
        QCOMPARE((*refused)["reason"].toString(), c.reason);
    }
    // By now a has all its refusals, so a ring sent to the stranger along the way would arrive
    // before this pong.
    QVERIFY(s->barrier());
    QVERIFY(s->frames("incoming").isEmpty());
}

void tst_DevServerCalls::strangersCannotTouchACall() {
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    auto c = signedIn(m_c);
    const QString id = ring(*a, m_b, *b);
    QVERIFY(!id.isEmpty());
    // c knows the id but is no side of the call.
    c->send({{"type", "accept"}, {"callId", id}});
    c->send({{"type", "hangup"}, {"callId", id}});
    // The caller cannot answer its own call either.
    a->send({{"type", "accept"}, {"callId", id}});
    // The order matters: c's pong shows that its frames have been handled, and only then does a's
    // ping flush out anything they caused to be sent to a.
    QVERIFY(c->barrier());
    QVERIFY(a->barrier());
    QVERIFY(a->frames("answered").isEmpty());
    QVERIFY(a->frames("ended").isEmpty());
    b->send({{"type", "accept"}, {"callId", id}});
    QVERIFY(a->waitFor("answered"));
    // Tried again once the call is answered, because a signal during ringing would be dropped
    // whoever sent it.
    c->send({{"type", "signal"}, {"callId", id}, {"sdp", QJsonObject{{"type", "offer"}, {"sdp", "evil"}}}});
    QVERIFY(c->barrier());
    QVERIFY(b->barrier());
    QVERIFY(b->frames("signal").isEmpty());
    a->send({{"type", "hangup"}, {"callId", id}});
    QVERIFY(b->waitFor("ended"));
}

void tst_DevServerCalls::lostConnectionEndsTheCall() {
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    const QString id = ring(*a, m_b, *b);
    QVERIFY(!id.isEmpty());
    b->send({{"type", "accept"}, {"callId", id}});
    QVERIFY(a->waitFor("answered"));
    // Drops the connection without the WebSocket closing handshake, so the server has to notice
    // the loss by itself.
    b->socket().abort(); // as a killed process leaves it
    const auto ended = a->waitFor("ended");
    QVERIFY(ended);
    QCOMPARE((*ended)["reason"].toString(), QString("gone"));
    QCOMPARE((*ended)["by"].toString(), m_b.kitId);
    // The call had been answered, so it has a length even though nobody hung up.
    QVERIFY(ended->contains("seconds"));
    // Both are free again.
    auto b2 = signedIn(m_b);
    QVERIFY(!ring(*a, m_b, *b2).isEmpty());
    a->send({{"type", "cancel"}, {"callId", a->frames("calling").last()["callId"]}});
    QVERIFY(b2->waitFor("ended"));
}

void tst_DevServerCalls::signOutWhileRinging_data() {
    QTest::addColumn<bool>("callerLeaves");
    QTest::addColumn<QString>("reason");
    // Signing out while it rings counts as a cancel for the caller, but as gone for the callee,
    // unlike the callee's hangup, which counts as a rejection.
    QTest::newRow("caller signs out") << true << "cancelled";
    QTest::newRow("callee signs out") << false << "gone";
}

void tst_DevServerCalls::signOutWhileRinging() {
    QFETCH(bool, callerLeaves);
    QFETCH(QString, reason);
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    const QString id = ring(*a, m_b, *b);
    QVERIFY(!id.isEmpty());
    KitClient &leaving = callerLeaves ? *a : *b;
    KitClient &staying = callerLeaves ? *b : *a;
    leaving.send({{"type", "logout"}});
    // The server closes the connection after a logout; the other side must then hear the end
    // without doing anything itself.
    QVERIFY(leaving.waitClosed());
    const auto ended = staying.waitFor("ended");
    QVERIFY(ended);
    QCOMPARE((*ended)["callId"].toString(), id);
    QCOMPARE((*ended)["reason"].toString(), reason);
}

void tst_DevServerCalls::callLogKeepsOnlyTheOutcome() {
    auto a = signedIn(m_a);
    auto b = signedIn(m_b);
    const QString id = ring(*a, m_b, *b);
    QVERIFY(!id.isEmpty());
    b->send({{"type", "reject"}, {"callId", id}});
    QVERIFY(a->waitFor("ended"));
    // A further round trip before the database is read from outside the server process.
    QVERIFY(a->barrier());

    // A named connection of its own, so that it can be taken down again at the end of the test.
    auto db = QSqlDatabase::addDatabase("QSQLITE", "calllog");
    db.setDatabaseName(m_server.dataDir() + "/devserver.sqlite");
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.prepare("SELECT caller_id, callee_id, media, state, reason FROM kit_calls WHERE id = ?"));
    q.addBindValue(id);
    QVERIFY(q.exec());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), m_a.user.id);
    QCOMPARE(q.value(1).toLongLong(), m_b.user.id);
    QCOMPARE(q.value(2).toString(), QString("audio"));
    QCOMPARE(q.value(3).toString(), QString("ended"));
    QCOMPARE(q.value(4).toString(), QString("rejected"));
    // One row for the call, updated to its outcome rather than one row per event.
    QVERIFY(!q.next());
    // No row is left ringing from the calls before.
    QVERIFY(q.exec("SELECT COUNT(*) FROM kit_calls WHERE state != 'ended'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // The query and then the handle have to go before removeDatabase, which otherwise warns that
    // the connection is still in use.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("calllog");
}

QTEST_GUILESS_MAIN(tst_DevServerCalls)
#include "tst_devserver_calls.moc"

// Our calling kit without any GUI: two kits in one process call each other through the
// devserver's kit service with test media on loopback; the tone and the picture must arrive,
// and every way a call ends must reach both sides as the right event.

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "TestUser.h"
#include "callkit/GstDeviceSource.h"
#include "callkit/ToneMeter.h"
#include "callkit/ToneRinger.h"
#include "callkit/WebRtcCallingKit.h"
#include "calls/VideoFrames.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

using namespace quorix;
using namespace quorix::callkit;

namespace {

struct Party
{
    TestUser user;
    QString kitId;
    QString sign;
    std::unique_ptr<WebRtcCallingKit> kit;
};

} // namespace

class tst_CallKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void toneMeterFindsItsFrequency_data();
    void toneMeterFindsItsFrequency();
    void audioCallCarriesTheTone();
    void videoCallCarriesPictures();
    void unansweredEndings_data();
    void unansweredEndings();
    void busyCallee();
    void signOutWhileRingingEndsTheCall();
    void peerGoneMidCall();
    void pipelineFailureEndsTheCallClearly();
    void ringToneStartsAndStops();
    void deviceCheckShowsLevelAndPicture();

private:
    Party party(const QString &name, double toneHz);
    std::unique_ptr<WebRtcCallingKit> makeKit(const Party &p, double toneHz, MediaSource media = MediaSource::Test);
    bool signIn(WebRtcCallingKit &kit, const Party &p);
    // a calls b and b takes the call; both media connected.
    QString connect(Party &a, Party &b, CallingKit::MediaType type);

    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
    QUrl m_kitUrl;
    Party m_a, m_b, m_c;
};

void tst_CallKit::initTestCase()
{
    QVERIFY(m_server.start({"--call-ring-timeout", "2", "--call-gone-timeout", "1"}));
    m_api = std::make_unique<ApiClient>(m_server.baseUrl());
    m_kitUrl = KitConfig::serviceUrlFor(QUrl(m_server.wsUrl()));
    m_a = party("甲", 440);
    m_b = party("乙", 660);
    m_c = party("丙", 880);
    QVERIFY(TestUser::befriend(*m_api, m_a.user, m_b.user));
    QVERIFY(TestUser::befriend(*m_api, m_c.user, m_b.user));
}

void tst_CallKit::cleanupTestCase()
{
    m_server.stop();
}

Party tst_CallKit::party(const QString &name, double)
{
    Party p;
    p.user = TestUser::create(*m_api, name);
    const auto info = m_api->post("/corvale/imUser/getUserAccountInfo", {}, p.user.token);
    p.kitId = p.user.mobile + "_" + QString::number(p.user.id);
    p.sign = info.data["userSign"].toString();
    return p;
}

std::unique_ptr<WebRtcCallingKit> tst_CallKit::makeKit(const Party &, double toneHz, MediaSource media)
{
    KitConfig c;
    c.serviceUrl = m_kitUrl;
    c.media = media;
    c.toneHz = toneHz;
    // Each listens for the tone of its caller or callee in these tests: a sends 440 Hz, b 660 Hz.
    c.listenHz = toneHz == 440 ? 660 : 440;
    c.iceAddresses = QStringList{"127.0.0.1"};
    c.goneMs = 1000;
    return std::make_unique<WebRtcCallingKit>(c);
}

bool tst_CallKit::signIn(WebRtcCallingKit &kit, const Party &p)
{
    auto task = kit.login(1400000001, p.kitId, p.sign);
    const CallingKitResult r = QCoro::waitFor(task);
    if (!r.succeeded())
        qWarning() << "sign-in failed" << r.code << r.message;
    return r.succeeded();
}

void tst_CallKit::init()
{
    m_a.kit = makeKit(m_a, 440);
    m_b.kit = makeKit(m_b, 660);
    m_c.kit = makeKit(m_c, 880);
    QVERIFY(signIn(*m_a.kit, m_a));
    QVERIFY(signIn(*m_b.kit, m_b));
    QVERIFY(signIn(*m_c.kit, m_c));
}

void tst_CallKit::cleanup()
{
    // A call still going on is ended here and the end awaited before the kits sign out: the
    // next test's kits sign in as the same users, and a sign-in that reaches the service before
    // the old connection's sign-out takes the call over instead of ending it.
    for (Party *p : {&m_a, &m_b, &m_c}) {
        if (p->kit && p->kit->callState() != WebRtcCallingKit::CallState::Idle) {
            p->kit->hangUp();
            QTRY_COMPARE_WITH_TIMEOUT(p->kit->callState(), WebRtcCallingKit::CallState::Idle, 10000);
        }
    }
    for (Party *p : {&m_a, &m_b, &m_c}) {
        if (p->kit)
            QTRY_COMPARE_WITH_TIMEOUT(p->kit->callState(), WebRtcCallingKit::CallState::Idle, 10000);
    }
    for (Party *p : {&m_a, &m_b, &m_c}) {
        if (p->kit)
            p->kit->logout();
        p->kit.reset();
    }
}

void tst_CallKit::toneMeterFindsItsFrequency_data()
{
    QTest::addColumn<double>("sent");
    QTest::addColumn<double>("listened");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("tone");
    QTest::newRow("the tone") << 440.0 << 440.0 << 0.3 << true;
    QTest::newRow("another tone") << 660.0 << 440.0 << 0.3 << false;
    QTest::newRow("a near tone") << 520.0 << 440.0 << 0.3 << false;
    QTest::newRow("too quiet to count") << 440.0 << 440.0 << 0.005 << false;
}

void tst_CallKit::toneMeterFindsItsFrequency()
{
    QFETCH(double, sent);
    QFETCH(double, listened);
    QFETCH(double, amplitude);
    QFETCH(bool, tone);
    ToneMeter meter(listened);
    std::vector<qint16> samples(ToneMeter::SampleRate / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<qint16>(32767 * amplitude
                                         * std::sin(2 * std::numbers::pi * sent * double(i) / ToneMeter::SampleRate));
    meter.feed(samples.data(), qsizetype(samples.size()));
    QCOMPARE(meter.blocks(), 25);
    QCOMPARE(meter.toneBlocks() == meter.blocks(), tone);
    if (!tone)
        QCOMPARE(meter.toneBlocks(), 0);
}

QString tst_CallKit::connect(Party &a, Party &b, CallingKit::MediaType type)
{
    QSignalSpy incoming(b.kit.get(), &CallingKit::incomingCall);
    QSignalSpy aConnected(a.kit.get(), &WebRtcCallingKit::mediaConnected);
    QSignalSpy bConnected(b.kit.get(), &WebRtcCallingKit::mediaConnected);
    auto placing = a.kit->placeCall(b.kitId, type, "msg-42");
    const PlacedCall placed = QCoro::waitFor(placing);
    if (!placed.result.succeeded() || !(incoming.count() || incoming.wait(10000)))
        return {};
    if (incoming.first().at(0).toString() != placed.callId || incoming.first().at(5).toString() != "msg-42")
        return {};
    b.kit->accept();
    if (!(aConnected.count() || aConnected.wait(20000)) || !(bConnected.count() || bConnected.wait(20000)))
        return {};
    return placed.callId;
}

void tst_CallKit::audioCallCarriesTheTone()
{
    QSignalSpy aEnded(m_a.kit.get(), &CallingKit::callEnded);
    QSignalSpy bEnded(m_b.kit.get(), &CallingKit::callEnded);
    const QString id = connect(m_a, m_b, CallingKit::MediaType::Audio);
    QVERIFY(!id.isEmpty());
    QCOMPARE(m_a.kit->callState(), WebRtcCallingKit::CallState::Connected);
    // Each side hears the other's tone: a at 440 Hz, b at 660 Hz.
    CallPipeline *pa = m_a.kit->pipeline();
    CallPipeline *pb = m_b.kit->pipeline();
    QVERIFY(pa && pb);
    QTRY_VERIFY_WITH_TIMEOUT(pb->receivedAudio().toneBlocks() >= 25 && pa->receivedAudio().toneBlocks() >= 25, 20000);
    // …and hears it on its own listening frequency only because that is what was sent.
    QCOMPARE(pb->receivedAudio().frequency(), 440.0);
    QCOMPARE(pa->receivedAudio().frequency(), 660.0);
    QVERIFY(pb->receivedAudio().toneBlocks() * 10 >= pb->receivedAudio().soundBlocks() * 9);

    // Muting the microphone silences what the other side receives.
    m_a.kit->setMicrophoneMuted(true);
    QTest::qWait(300);
    const qint64 before = pb->receivedAudio().toneBlocks();
    QTest::qWait(500);
    QVERIFY2(pb->receivedAudio().toneBlocks() - before <= 2, "the tone kept coming through the muted microphone");

    m_a.kit->hangUp();
    QVERIFY(aEnded.count() || aEnded.wait(10000));
    QVERIFY(bEnded.count() || bEnded.wait(10000));
    QCOMPARE(aEnded.first().at(0).toString(), id);
    QCOMPARE(aEnded.first().at(4).toDouble(), bEnded.first().at(4).toDouble());
    QVERIFY(aEnded.first().at(4).toDouble() > 0.5);
    QCOMPARE(aEnded.first().at(3).value<CallingKit::Role>(), CallingKit::Role::Caller);
    QCOMPARE(bEnded.first().at(3).value<CallingKit::Role>(), CallingKit::Role::Called);
    QCOMPARE(m_a.kit->callState(), WebRtcCallingKit::CallState::Idle);
    QVERIFY(!m_a.kit->pipeline());
    // Both pipelines are freed, not only stopped (a kept bus message keeps a pipeline alive).
    QTRY_COMPARE_WITH_TIMEOUT(CallPipeline::alivePipelines(), 0, 10000);
}

void tst_CallKit::videoCallCarriesPictures()
{
    const QString id = connect(m_a, m_b, CallingKit::MediaType::Video);
    QVERIFY(!id.isEmpty());
    QVERIFY(m_b.kit->isVideo());
    CallPipeline *pa = m_a.kit->pipeline();
    CallPipeline *pb = m_b.kit->pipeline();
    QTRY_VERIFY_WITH_TIMEOUT(pb->videoFramesReceived() >= 30 && pa->videoFramesReceived() >= 30, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pb->receivedAudio().toneBlocks() >= 10, 20000);
    // Camera off: no more pictures reach the other side.
    m_a.kit->setCameraEnabled(false);
    QTest::qWait(500);
    const qint64 frames = pb->videoFramesReceived();
    QTest::qWait(500);
    QVERIFY(pb->videoFramesReceived() - frames <= 2);
    QSignalSpy ended(m_b.kit.get(), &CallingKit::callEnded);
    m_b.kit->hangUp();
    QVERIFY(ended.count() || ended.wait(10000));
    QCOMPARE(ended.first().at(2).value<CallingKit::MediaType>(), CallingKit::MediaType::Video);
}

void tst_CallKit::unansweredEndings_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("caller cancels") << "cancel";
    QTest::newRow("callee rejects") << "reject";
    QTest::newRow("nobody answers") << "";
}

void tst_CallKit::unansweredEndings()
{
    QFETCH(QString, action);
    const char *sig = action == "cancel"   ? SIGNAL(callCancelled(QString, QString))
                      : action == "reject" ? SIGNAL(userRejected(QString, QString))
                                           : SIGNAL(userNoResponse(QString, QString));
    QSignalSpy aSide(m_a.kit.get(), sig);
    QSignalSpy bSide(m_b.kit.get(), sig);
    QSignalSpy incoming(m_b.kit.get(), &CallingKit::incomingCall);
    QSignalSpy began(m_a.kit.get(), &CallingKit::callBegan);
    auto placing = m_a.kit->placeCall(m_b.kitId, CallingKit::MediaType::Audio, "m");
    const PlacedCall placed = QCoro::waitFor(placing);
    QVERIFY(placed.result.succeeded());
    QCOMPARE(m_a.kit->callState(), WebRtcCallingKit::CallState::Outgoing);
    QVERIFY(incoming.count() || incoming.wait(10000));
    QCOMPARE(m_b.kit->callState(), WebRtcCallingKit::CallState::Incoming);
    if (action == "cancel")
        m_a.kit->hangUp();
    else if (action == "reject")
        m_b.kit->reject();
    QVERIFY(aSide.count() || aSide.wait(10000));
    QVERIFY(bSide.count() || bSide.wait(10000));
    QCOMPARE(aSide.first().at(0).toString(), placed.callId);
    QCOMPARE(bSide.first().at(0).toString(), placed.callId);
    QCOMPARE(began.count(), 0);
    QCOMPARE(m_a.kit->callState(), WebRtcCallingKit::CallState::Idle);
    QCOMPARE(m_b.kit->callState(), WebRtcCallingKit::CallState::Idle);
}

void tst_CallKit::busyCallee()
{
    QVERIFY(!connect(m_a, m_b, CallingKit::MediaType::Audio).isEmpty());
    QSignalSpy cBusy(m_c.kit.get(), &CallingKit::userLineBusy);
    QSignalSpy bBusy(m_b.kit.get(), &CallingKit::userLineBusy);
    auto placing = m_c.kit->placeCall(m_b.kitId, CallingKit::MediaType::Audio, "m");
    const PlacedCall placed = QCoro::waitFor(placing);
    QVERIFY(placed.result.succeeded());
    QVERIFY(cBusy.count() || cBusy.wait(10000));
    QVERIFY(bBusy.count() || bBusy.wait(10000));
    QCOMPARE(bBusy.first().at(0).toString(), placed.callId);
    // b's own call goes on.
    QCOMPARE(m_b.kit->callState(), WebRtcCallingKit::CallState::Connected);
    QCOMPARE(m_c.kit->callState(), WebRtcCallingKit::CallState::Idle);
}

void tst_CallKit::signOutWhileRingingEndsTheCall()
{
    QSignalSpy incoming(m_b.kit.get(), &CallingKit::incomingCall);
    QSignalSpy aNoAnswer(m_a.kit.get(), &CallingKit::userNoResponse);
    QSignalSpy bNoAnswer(m_b.kit.get(), &CallingKit::userNoResponse);
    auto placing = m_a.kit->placeCall(m_b.kitId, CallingKit::MediaType::Audio, "m");
    QVERIFY(QCoro::waitFor(placing).result.succeeded());
    QVERIFY(incoming.count() || incoming.wait(10000));
    m_b.kit->logout();
    // The callee's own record ends at once; the caller hears the callee is gone.
    QCOMPARE(bNoAnswer.count(), 1);
    QCOMPARE(m_b.kit->callState(), WebRtcCallingKit::CallState::Idle);
    QVERIFY(aNoAnswer.count() || aNoAnswer.wait(10000));
    QCOMPARE(m_a.kit->callState(), WebRtcCallingKit::CallState::Idle);
}

void tst_CallKit::peerGoneMidCall()
{
    QVERIFY(!connect(m_a, m_b, CallingKit::MediaType::Audio).isEmpty());
    QSignalSpy aEnded(m_a.kit.get(), &CallingKit::callEnded);
    // b's process dies: its kit is gone without a word.
    m_b.kit.reset();
    QVERIFY(aEnded.count() || aEnded.wait(10000));
    QCOMPARE(m_a.kit->callState(), WebRtcCallingKit::CallState::Idle);
    // a is free for the next call.
    m_b.kit = makeKit(m_b, 660);
    QVERIFY(signIn(*m_b.kit, m_b));
    QVERIFY(!connect(m_a, m_b, CallingKit::MediaType::Audio).isEmpty());
}

void tst_CallKit::pipelineFailureEndsTheCallClearly()
{
    // A kit whose media cannot start (no sound device on this machine, or one that fails)
    // still ends its call with a clear event on both sides.
    m_b.kit = makeKit(m_b, 660, MediaSource::Devices);
    QVERIFY(signIn(*m_b.kit, m_b));
    QSignalSpy incoming(m_b.kit.get(), &CallingKit::incomingCall);
    QSignalSpy failed(m_b.kit.get(), &CallingKit::callFailed);
    QSignalSpy aEnded(m_a.kit.get(), &CallingKit::callEnded);
    QSignalSpy bEnded(m_b.kit.get(), &CallingKit::callEnded);
    auto placing = m_a.kit->placeCall(m_b.kitId, CallingKit::MediaType::Video, "m");
    QVERIFY(QCoro::waitFor(placing).result.succeeded());
    QVERIFY(incoming.count() || incoming.wait(10000));
    m_b.kit->accept();
    // Either the devices work here (then hang up) or the pipeline fails and ends the call.
    if (!(failed.count() || failed.wait(5000))) {
        QSKIP("this machine has working sound and camera devices");
    }
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    QVERIFY(bEnded.count() || bEnded.wait(10000));
    QVERIFY(aEnded.count() || aEnded.wait(10000));
    QCOMPARE(m_b.kit->callState(), WebRtcCallingKit::CallState::Idle);
}

// The ring tone plays until it is stopped, and its pipeline is freed each time; a start and a
// stop in quick succession end stopped (the worker runs them in order).
void tst_CallKit::ringToneStartsAndStops()
{
    ToneRinger ringer(QStringLiteral("fakesink sync=true"));
    QSignalSpy settled(&ringer, &ToneRinger::settled);
    ringer.start();
    QVERIFY(ringer.ringing());
    QVERIFY(settled.wait(10000));
    QCOMPARE(settled.takeFirst().at(0).toBool(), true);
    QCOMPARE(ToneRinger::alivePipelines(), 1);
    ringer.stop();
    QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 1, 10000);
    QCOMPARE(settled.takeFirst().at(0).toBool(), false);
    QCOMPARE(ToneRinger::alivePipelines(), 0);

    ringer.start();
    ringer.stop();
    QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 2, 10000);
    QCOMPARE(settled.at(1).at(0).toBool(), false);
    QCOMPARE(ToneRinger::alivePipelines(), 0);
}

// The device check on test media: the tone moves the level meter and the pattern reaches the
// preview; the listing answers (empty on a machine without devices); stopping frees the
// pipeline, also when it is stopped right after it was started.
void tst_CallKit::deviceCheckShowsLevelAndPicture()
{
    GstDeviceSource source(MediaSource::Test);
    QSignalSpy listed(&source, &CallDeviceSource::listed);
    source.refresh();
    QVERIFY(listed.wait(20000));
    double loudest = 0;
    QObject::connect(&source, &CallDeviceSource::levelChanged, &source,
                     [&loudest](double level) { loudest = std::max(loudest, level); });
    source.startCheck(QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.5, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(source.preview()->frameCount() > 3, 10000);
    QCOMPARE(source.preview()->size(), QSize(320, 240));
    QCOMPARE(GstDeviceSource::alivePipelines(), 1);
    source.stopCheck();
    QTRY_COMPARE_WITH_TIMEOUT(GstDeviceSource::alivePipelines(), 0, 10000);
    QVERIFY(source.preview()->frame().isNull());

    source.startCheck(QString(), QString());
    source.stopCheck();
    // The worker runs in order: once the listing behind them answers, both have run.
    listed.clear();
    source.refresh();
    QVERIFY(listed.wait(20000));
    QCOMPARE(GstDeviceSource::alivePipelines(), 0);
}

QTEST_GUILESS_MAIN(tst_CallKit)
#include "tst_callkit.moc"

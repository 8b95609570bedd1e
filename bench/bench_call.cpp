// bench_call: two of our calling kits in one process calling each other through the
// devserver on loopback with test media. Measures the set-up time from placing a call to the
// first tone heard on each side, the audio round trip (a click sent, heard on the other side
// and sent back), the CPU time per second of an audio and of a 640x480 video call, and how
// much the resident memory grew over the calls. Usage: bench_call [--seconds N] (default 30)
// [--calls N] (the series of short calls for the memory figure, default 10).
#include "ApiClient.h"
#include "DevServerProcess.h"
#include "TestUser.h"
#include "callkit/WebRtcCallingKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorix;
using namespace quorix::callkit;

namespace {

// User and system time of all threads in this process, which covers both kits but no child
// process. The microseconds are summed before dividing: 2.7 s user and 1.5 s system give 3 + 1.2 =
// 4.2.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes the number from a line such as "VmRSS:   12345 kB" by cutting the six characters of the
// label. Returns -1 when the file cannot be opened or has no such line.
qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// One end of the call. The account, kit id and signature outlive the kit, so makeKits() can log
// the same user in again with a new one.
struct Side
{
    TestUser user;
    QString kitId;
    QString sign;
    std::unique_ptr<WebRtcCallingKit> kit;
};

// Keeps the event loop running while it polls, which the two kits need since both live in this
// process. Returns as soon as the condition holds, or false after ms milliseconds.
bool wait(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

// Holds both ends and the server between them. setUp() comes first, then makeKits(), then any
// number of connect() and hangUp() pairs; dropKits() allows another makeKits() with different
// tones. The CPU and round-trip measurements need a connected call.
class Bench
{
public:
    bool setUp()
    {
        if (!m_server.start({"--call-ring-timeout", "60"}))
            return false;
        m_api = std::make_unique<ApiClient>(m_server.baseUrl());
        for (Side *s : {&m_a, &m_b}) {
            s->user = TestUser::create(*m_api, s == &m_a ? QStringLiteral("测甲") : QStringLiteral("测乙"));
            // Needs the token from the account just created, and supplies the signature that
            // makeKits() passes to login().
            const auto info = m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, s->user.token);
            s->kitId = s->user.mobile + QLatin1Char('_') + QString::number(s->user.id);
            s->sign = info.data[QStringLiteral("userSign")].toString();
        }
        return TestUser::befriend(*m_api, m_a.user, m_b.user);
    }

    // The tones are crossed: with 440 and 660, a sends 440 and listens for 660 while b does the
    // reverse. An onset therefore means that the other side's sound arrived, not one's own. Stops
    // at the first login that fails.
    bool makeKits(double aTone, double bTone, bool silent)
    {
        for (Side *s : {&m_a, &m_b}) {
            KitConfig c;
            c.serviceUrl = KitConfig::serviceUrlFor(QUrl(m_server.wsUrl()));
            c.media = MediaSource::Test;
            c.iceAddresses = QStringList{QStringLiteral("127.0.0.1")};
            c.toneHz = s == &m_a ? aTone : bTone;
            c.listenHz = s == &m_a ? bTone : aTone;
            c.toneSilent = silent;
            s->kit = std::make_unique<WebRtcCallingKit>(c);
            auto task = s->kit->login(1400000001, s->kitId, s->sign);
            if (!QCoro::waitFor(task).succeeded())
                return false;
        }
        // b answers by itself, so connect() only has to place the call. The connection has b's kit
        // as its context and ends with that kit, so a new makeKits() does not leave two of them.
        QObject::connect(m_b.kit.get(), &CallingKit::incomingCall, m_b.kit.get(), [this] { m_b.kit->accept(); });
        return true;
    }

    // Keeps the event loop running for half a second, so that events still pending after the kits
    // are gone can be handled before the same users log in again.
    void dropKits()
    {
        m_a.kit.reset();
        m_b.kit.reset();
        QTest::qWait(500);
    }

    // Places a call and returns once both sides hear the other's tone; the set-up times in ms.
    bool connect(bool video, double *aHeardMs, double *bHeardMs, bool waitForTone = true)
    {
        QElapsedTimer t;
        // -1 means not heard. Only the first onset replaces it, and it is what the caller gets if
        // no tone came.
        double aAt = -1;
        double bAt = -1;
        // A pipeline exists only once its call is under way, so the tone signal is reached in two
        // steps: first wait for the kit to start a pipeline, then listen to that one.
        auto hook = [&](WebRtcCallingKit *kit, double *at) {
            return QObject::connect(kit, &WebRtcCallingKit::pipelineStarted, kit, [at, &t](CallPipeline *p) {
                QObject::connect(p, &CallPipeline::toneOnset, p, [at, &t] {
                    if (*at < 0)
                        *at = double(t.nsecsElapsed()) / 1e6;
                });
            });
        };
        const auto ca = hook(m_a.kit.get(), &aAt);
        const auto cb = hook(m_b.kit.get(), &bAt);
        // Started after the hooks are in place and before the call is placed, so the figures
        // include the signalling and b's automatic answer.
        t.start();
        auto placing = m_a.kit->placeCall(
            m_b.kitId, video ? CallingKit::MediaType::Video : CallingKit::MediaType::Audio, QStringLiteral("bench"));
        const bool placed = QCoro::waitFor(placing).result.succeeded();
        // A call that was not placed fails at once without the wait of up to 20 seconds. With
        // waitForTone false, two connected kits are enough, which silent kits need because they
        // play no lasting tone.
        const bool ok = placed
                        && wait(
                            [&] {
                                return m_a.kit->callState() == WebRtcCallingKit::CallState::Connected
                                       && m_b.kit->callState() == WebRtcCallingKit::CallState::Connected
                                       && (!waitForTone || (aAt >= 0 && bAt >= 0));
                            },
                            20000);
        QObject::disconnect(ca);
        QObject::disconnect(cb);
        if (aHeardMs)
            *aHeardMs = aAt;
        if (bHeardMs)
            *bHeardMs = bAt;
        return ok;
    }

    bool hangUp()
    {
        // The spy exists before hangUp() so that a signal sent during that call is not missed. The
        // count is looked at first because wait() sees only later signals and would run its full
        // 10 seconds.
        QSignalSpy ended(m_a.kit.get(), &CallingKit::callEnded);
        m_a.kit->hangUp();
        return ended.count() || ended.wait(10000);
    }

    // CPU used by the process (both kits) per second of call, over `seconds` of a connected call.
    double cpuPerSecond(int seconds)
    {
        const double cpu0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        QTest::qWait(seconds * 1000);
        // Divides by the time that really passed, since the wait can run over. 6 CPU seconds in 30
        // seconds give 0.2, which main() prints as 20.0 % for both kits and 10.0 % per side.
        return (cpuSeconds() - cpu0) / (t.elapsed() / 1000.0);
    }

    // Clicks from a, echoed by b: the round trips in ms.
    std::vector<double> roundTrips(int count)
    {
        // Holds only the clicks that came back, so it can be shorter than count, and it stays
        // empty when either side has no pipeline.
        std::vector<double> out;
        CallPipeline *pa = m_a.kit->pipeline();
        CallPipeline *pb = m_b.kit->pipeline();
        if (!pa || !pb)
            return out;
        // b answers each click it hears with its own, so the time measured on a covers both
        // directions.
        QObject::connect(pb, &CallPipeline::toneOnset, pb, [pb] { pb->sendClick(); });
        QElapsedTimer t;
        bool heard = false;
        QObject::connect(pa, &CallPipeline::toneOnset, pa, [&] { heard = true; });
        QTest::qWait(1000); // the jitter buffers settle
        for (int i = 0; i < count; ++i) {
            // Cleared before each click, so an echo that arrives during the pause after a timeout
            // is not taken for the answer to the next one.
            heard = false;
            t.start();
            pa->sendClick();
            if (wait([&] { return heard; }, 3000))
                out.push_back(double(t.nsecsElapsed()) / 1e6);
            QTest::qWait(400);
        }
        return out;
    }

    // Public because main() reads the received video frames from b's pipeline.
    Side m_a, m_b;

private:
    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
};

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the application object is created, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int seconds = 30;
    const QStringList args = app.arguments();
    // The option counts only when a value follows it; a last argument "--seconds" leaves the
    // default of 30.
    if (const qsizetype i = args.indexOf(QStringLiteral("--seconds")); i > 0 && i + 1 < args.size())
        seconds = args.at(i + 1).toInt();
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.*.debug=false\nquorix.*.info=false"));

    Bench bench;
    if (!bench.setUp() || !bench.makeKits(440, 660, false)) {
        std::fprintf(stderr, "bench_call: set-up failed\n");
        return 1;
    }
    // Read with both kits logged in but before any call, so whatever the first call loads shows up
    // as growth.
    const qint64 rss0 = rssKb();

    // Audio: set-up and CPU.
    double aMs = 0;
    double bMs = 0;
    if (!bench.connect(false, &aMs, &bMs)) {
        std::fprintf(stderr, "bench_call: the audio call did not connect\n");
        return 1;
    }
    std::printf("audio call set-up (call to the first tone heard): callee %.0f ms, caller %.0f ms\n", bMs, aMs);
    const double audioCpu = bench.cpuPerSecond(seconds);
    // Read before hanging up, so the figure includes the running call.
    const qint64 audioRss = rssKb();
    bench.hangUp();
    std::printf("audio call, %d s: CPU %.1f %% of a core for both kits (%.1f %% per side)\n", seconds, audioCpu * 100,
                audioCpu * 50);

    // Video: set-up and CPU.
    if (!bench.connect(true, &aMs, &bMs)) {
        std::fprintf(stderr, "bench_call: the video call did not connect\n");
        return 1;
    }
    std::printf("video call set-up (call to the first tone heard): callee %.0f ms, caller %.0f ms\n", bMs, aMs);
    // Frames that arrived during the set-up are subtracted, leaving those of the measured period:
    // 900 frames in 30 seconds print as 30.0. Both readings are made before hangUp(), while the
    // call's pipeline is there.
    const qint64 frames0 = bench.m_b.kit->pipeline()->videoFramesReceived();
    const double videoCpu = bench.cpuPerSecond(seconds);
    const qint64 frames = bench.m_b.kit->pipeline()->videoFramesReceived() - frames0;
    const qint64 videoRss = rssKb();
    bench.hangUp();
    std::printf("video call 640x480, %d s: CPU %.1f %% of a core for both kits (%.1f %% per side), %.1f frames/s "
                "received\n",
                seconds, videoCpu * 100, videoCpu * 50, double(frames) / seconds);

    // Round trip: silent tones, clicks at 1000 Hz echoed at 1500 Hz.
    bench.dropKits();
    // The tones are silent here, so waiting for them would run into the time limit; the last
    // argument turns that off. The same silent kits also serve the series of calls below.
    if (!bench.makeKits(1000, 1500, true) || !bench.connect(false, nullptr, nullptr, false)) {
        std::fprintf(stderr, "bench_call: the round-trip call did not connect\n");
        return 1;
    }
    std::vector<double> trips = bench.roundTrips(20);
    bench.hangUp();

    // Memory over many calls of the same kits: the first calls load GStreamer's plugins once;
    // what grows per call after that would be a leak.
    QTest::qWait(1000);
    const qint64 rssLoop0 = rssKb();
    int Calls = 10;
    if (const qsizetype i = args.indexOf(QStringLiteral("--calls")); i > 0 && i + 1 < args.size())
        Calls = args.at(i + 1).toInt();
    qint64 rssHalf = 0;
    // The memory is noted before the call with index Calls / 2: with 10 calls, after five have
    // ended. Comparing the two halves shows whether the growth goes on or levels off.
    for (int i = 0; i < Calls; ++i) {
        if (i == Calls / 2)
            rssHalf = rssKb();
        // Even indexes are audio and odd ones video, so the series starts with an audio call.
        if (!bench.connect(i % 2 == 1, nullptr, nullptr, false)) {
            std::fprintf(stderr, "bench_call: call %d of the series did not connect\n", i + 1);
            return 1;
        }
        QTest::qWait(1000);
        bench.hangUp();
        QTest::qWait(300);
    }
    QTest::qWait(2000);
    const qint64 rssLoop1 = rssKb();
    bench.dropKits();
    QTest::qWait(2000);
    // Read after the kits are gone, while the first reading was made with them logged in.
    const qint64 rss1 = rssKb();
    if (trips.empty()) {
        std::printf("audio round trip: no click came back\n");
    } else {
        // Sorted so that the middle element is the median. With an even number it is the upper of
        // the two middle ones: index 10 of 20.
        std::sort(trips.begin(), trips.end());
        std::printf("audio round trip (click sent, heard, sent back, heard), %zu of 20: median %.0f ms, min %.0f ms, "
                    "max %.0f ms\n",
                    trips.size(), trips[trips.size() / 2], trips.front(), trips.back());
    }
    // The growth is averaged over the series: from 200,000 to 201,000 kB in 10 calls is 100 kB per
    // call.
    std::printf("RSS over %d more calls (audio and video in turn, 1 s each): %lld kB -> %lld kB (%.0f kB per call); "
                "after the first half %lld kB\n",
                Calls, rssLoop0, rssLoop1, double(rssLoop1 - rssLoop0) / Calls, rssHalf);
    std::printf("RSS: %lld kB before, %lld kB in the audio call, %lld kB in the video call, %lld kB after (growth "
                "%lld kB)\n",
                rss0, audioRss, videoRss, rss1, rss1 - rss0);
    return 0;
}

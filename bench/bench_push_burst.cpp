// A burst of pushed chat messages through the real program parts, offscreen: the loopback
// backend sends 10,000 "Chatting" frames into 20 conversations as fast as it can; the client's
// connection, push handling, cache, conversation list, open chat and their views take them.
// Reported: messages per second from the first frame to the last one stored, and the longest
// stall of the event loop (a 5 ms timer that notes its own lateness), which decides whether the
// window freezes and whether the 3 s heartbeat is kept.
#include "ChatFixture.h"
#include "ChatPanesHarness.h"

#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

namespace {

constexpr int kMessages = 10'000;
constexpr int kGroups = 20;

QString frameFor(int i)
{
    const QJsonObject message{{"id", QString::number(2'000'000 + i)},
                              {"chatGroupId", QStringLiteral("g%1").arg(i % kGroups)},
                              {"userId", 9},
                              {"meFlag", false},
                              {"userName", "bob"},
                              {"userAvatar", ""},
                              {"messageType", 1},
                              {"contentType", 1},
                              {"content", QJsonObject{{"text", QStringLiteral("burst %1").arg(i)}}},
                              {"timestamp", qint64(1'765'000'000'000) + i},
                              {"platFrom", 1},
                              {"showTimeFlag", false},
                              {"groupName", QStringLiteral("Group %1").arg(i % kGroups)},
                              {"groupType", 1},
                              {"memberCounts", 5},
                              {"groupAvatar", ""},
                              {"mobile", "13800000002"}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "Chatting"}, {"message", message}}).toJson(QJsonDocument::Compact));
}

// The process's processor time: on a shared machine the wall clock also counts other
// programs' turns, this does not.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("quorix.*.debug=false\nquorix.*.info=false\nquorix.*.warning=false"));
    std::unique_ptr<S> zh(AppLocalizationDelegate::load(QStringLiteral("zh")));
    LocalizationHelper::instance()->setAppLookup(zh.get());

    auto fx = std::make_unique<ChatFixture>();
    // The list is on screen and one of the conversations is open.
    fx->backend.hold(QStringLiteral("/corvale/imChatGroup/getChatGroupInfo"));
    fx->backend.hold(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"));
    for (int g = 0; g < kGroups; ++g)
        fx->store.updateMsg(*fx->row(QStringLiteral("g%1").arg(g), QStringLiteral("Group %1").arg(g), 1000 + g));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->loadData(ChatPanesHarness, QUrl(QStringLiteral("qrc:/bench/Harness.qml")));
    if (engine->rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    window->show();
    fx->msgs.goChat(QStringLiteral("g0"));
    if (!fx->openSocket())
        return 2;

    QStringList frames;
    frames.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        frames.append(frameFor(i));

    // The event loop's stalls: a timer every 5 ms notes how late it runs.
    QElapsedTimer loop;
    loop.start();
    qint64 last = 0, longest = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = loop.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });

    int stored = 0;
    QObject::connect(&fx->store, &store::LocalStoreManager::messageAdded, [&] { ++stored; });
    QElapsedTimer burst;
    burst.start();
    last = loop.elapsed();
    probe.start();
    for (const QString &frame : std::as_const(frames))
        fx->backend.wsSendToAll(frame);
    const double sendMs = burst.nsecsElapsed() / 1e6;
    // The server side wrote everything; now the client takes it.
    QElapsedTimer taking;
    taking.start();
    const double cpuStart = cpuMs();
    last = loop.elapsed();
    longest = 0;
    while (stored < kMessages && taking.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double takeMs = taking.nsecsElapsed() / 1e6;
    const double takeCpuMs = cpuMs() - cpuStart;
    probe.stop();
    std::printf("server wrote %d frames in %.0f ms\n", kMessages, sendMs);
    std::printf("client stored %d of %d in %.0f ms: %.0f messages/s\n", stored, kMessages, takeMs,
                stored / (takeMs / 1000.0));
    std::printf("processor time %.0f ms: %.0f messages per processor second\n", takeCpuMs,
                stored / (takeCpuMs / 1000.0));
    std::printf("longest event-loop stall while taking them: %lld ms\n", longest);
    std::printf("open chat shows %d messages; conversation list %d rows; badge %d\n", fx->chat.messages()->rowCount(),
                fx->msgs.conversations()->rowCount(), fx->home.messageBadge());
    engine.reset();
    fx.reset();
    return stored == kMessages ? 0 : 3;
}

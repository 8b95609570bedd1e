// Opening a long chat in the real chat pane, offscreen (software renderer): a cache with
// 10,000 messages in one conversation, the real conversation and chat models over the loopback
// test backend, and the chat pane in a window the way the main window shows it (built when a
// chat title is set). Measures the time from goChat to the first frame on which the pane shows
// the newest message (median of RUNS openings, alternating with a small chat), and how much
// the process grows (RSS) while the list is scrolled back through 200 and then 1,000 older
// messages. See docs/performance.md. Usage: bench_chat_open [RUNS]
#include "ChatFixture.h"
#include "ChatPanesHarness.h"

#include "core/ModelRegistry.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "BenchSupport.h"
#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

namespace {

constexpr int kMessages = 10000;

QQuickItem *find(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem *found = find(child, name))
            return found;
    }
    return nullptr;
}

int countDelegates(QQuickItem *root)
{
    int n = 0;
    for (QQuickItem *child : root->childItems())
        n += (child->objectName().startsWith(QLatin1String("message_")) && child->isVisible()) ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.*.debug=false\nquorix.*.warning=false"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    std::unique_ptr<S> zh(AppLocalizationDelegate::load(QStringLiteral("zh")));
    LocalizationHelper::instance()->setAppLookup(zh.get());

    auto fx = std::make_unique<ChatFixture>();
    auto *layout = &fx->layout;
    // The group-information refresh that an opening starts stays unanswered: the chats are
    // drawn from the cache, which is what is measured.
    fx->backend.hold(QStringLiteral("/corvale/imChatGroup/getChatGroupInfo"));
    fx->backend.hold(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"));

    QElapsedTimer fill;
    fill.start();
    const qint64 start = fx->clock.nowMs() - qint64(kMessages) * 60'000;
    for (int i = 0; i < kMessages; ++i)
        fx->store.updateChatMsg(
            *fx->message(QString::number(1'000'000 + i), "long", i % 3 ? 9 : Me, start + i * 60'000));
    for (int i = 0; i < 5; ++i)
        fx->store.updateChatMsg(*fx->message(QString::number(2'000'000 + i), "short", 9, start + i * 1000));
    std::printf("cache: %d messages in one chat written in %lld ms\n", kMessages, fill.elapsed());
    const QString newest = QStringLiteral("message_%1_7").arg(1'000'000 + kMessages - 1);
    const QString newestShort = QStringLiteral("message_%1_7").arg(2'000'004);

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->loadData(ChatPanesHarness, QUrl(QStringLiteral("qrc:/bench/Harness.qml")));
    if (engine->rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    window->show();
    QQuickItem *root = window->contentItem();
    if (!frameWhere(window, [] { return true; }))
        return 2;

    std::vector<double> times, calls;
    for (int r = 0; r < runs + 1; ++r) {
        fx->msgs.goChat(QStringLiteral("short"));
        if (!frameWhere(window, [&] { return find(root, newestShort); }))
            return 3;
        layout->updateChatTitle(QString());
        if (!frameWhere(window, [&] { return !find(root, QStringLiteral("chatPane")); }))
            return 4;
        QElapsedTimer t;
        t.start();
        fx->msgs.goChat(QStringLiteral("long"));
        const double call = t.nsecsElapsed() / 1e6;
        if (!frameWhere(window, [&] { return find(root, newest); }))
            return 5;
        if (r > 0) { // the first opening also compiles the QML
            times.push_back(t.nsecsElapsed() / 1e6);
            calls.push_back(call);
        }
    }
    std::printf("goChat to the first frame with the newest message: median %.1f ms, min %.1f, max %.1f (%d runs)\n",
                median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), runs);
    std::printf("  of which goChat itself (page read from the cache, pane and its items built): median %.1f ms\n",
                median(calls));

    // Scroll back the way a user does, a part of a screen per frame; the list loads older
    // pages as it comes near the top.
    auto *list = find(root, QStringLiteral("messageList"));
    auto *messages = fx->chat.messages();
    auto scrollBackTo = [&](int rows) {
        int frames = 0;
        while (messages->rowCount() < rows) {
            const qreal top = list->property("originY").toReal();
            list->setProperty("contentY", std::max(top, list->property("contentY").toReal() - 450));
            frameWhere(window, [] { return true; });
            ++frames;
        }
        return frames;
    };
    // RSS is read after a garbage collection of the QML engine, so that what is counted is
    // what stays, not the script heap between two collections.
    auto settledRssKb = [&] {
        engine->collectGarbage();
        frameWhere(window, [] { return true; });
        return rssKb();
    };
    const qint64 base = settledRssKb();
    int frames = scrollBackTo(20 + 200);
    const qint64 after200 = settledRssKb();
    std::printf("scrolled back 200 messages (%d frames): RSS +%lld KB, %d message items alive\n", frames,
                after200 - base, countDelegates(list->property("contentItem").value<QQuickItem *>()));
    frames = scrollBackTo(20 + 1000);
    const qint64 after1000 = settledRssKb();
    std::printf("scrolled back 1,000 messages (%d more frames): RSS +%lld KB, %d message items alive\n", frames,
                after1000 - base, countDelegates(list->property("contentItem").value<QQuickItem *>()));
    std::printf("RSS at the end: %lld MB\n", after1000 / 1024);

    // The screens go before the models they read.
    engine.reset();
    fx.reset();
    return 0;
}

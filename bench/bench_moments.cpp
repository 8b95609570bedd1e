// The moments page, offscreen (software renderer), over a cache of 20,000 moments of four
// accounts (the signed-in user's 8,000 and three others' 4,000 each), with three pictures per
// moment served by the loopback test backend. Measures:
//   1. opening: from building the page to the first frame that shows the cached entries (the
//      server's page is held back, so the cache is what is drawn); median of RUNS openings;
//   2. memory: RSS while the list is scrolled through 500 moments, read after every 100;
//   3. a like: from the cache taking the like (as the like's reply or a push does) to the
//      entry's redraw, and to the first frame that shows it; median of 50.
// See docs/performance.md. Usage: bench_moments [RUNS]
#include "MomentsFixture.h"

#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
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

constexpr int kOwnMoments = 8000;
constexpr int kOtherMoments = 4000;
constexpr int kPictures = 3;

const QByteArray Harness = R"(
import QtQuick
import QtQuick.Controls
import Quorix.Moments
import Quorix.Ui
ApplicationWindow {
    width: 1250
    height: 900
    property bool open: false
    Loader { x: 385; y: 40; width: 480; height: 820; active: open; sourceComponent: MomentsPage {} }
    Component.onCompleted: Dialogs.host = contentItem
}
)";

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

int countEntries(QQuickItem *root)
{
    int n = 0;
    for (QQuickItem *child : root->childItems())
        n += (child->objectName().startsWith(QLatin1String("momentEntry_")) && child->isVisible()) ? 1 : 0;
    return n;
}

QByteArray png(int shade)
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(shade % 360, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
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

    auto fx = std::make_unique<MomentsFixture>();
    fx->backend.hold(FeedPath);
    // Every moment of the signed-in user shows three pictures of its own address.
    const QString base = fx->backend.baseUrl().toString();
    QElapsedTimer fill;
    fill.start();
    int next = 100'000;
    auto addMoments = [&](qint64 owner, int count) {
        for (int i = 0; i < count; ++i, ++next) {
            QStringList pictures;
            for (int p = 0; p < kPictures && owner == Me; ++p) {
                const QString path = QStringLiteral("/pictures/%1_%2.png").arg(next).arg(p);
                fx->backend.on(path, TestBackend::Reply{200, png(next + p * 40), "image/png"});
                pictures.append(base + path);
            }
            QJsonArray likes{like(12, "carol"), like(13, "dave")};
            QJsonArray comments{
                commentJson(next * 10, next, 12, "carol", "第一条评论，内容稍长一些，占两行的样子也可以看看"),
                commentJson(next * 10 + 1, next, 13, "dave", "回复", 12, "carol")};
            fx->cache(momentJson(next, i % 4 ? 9 : Me, i % 60, likes, comments, false, pictures), owner);
        }
    };
    addMoments(Me, kOwnMoments);
    for (qint64 other : {8, 10, 11})
        addMoments(other, kOtherMoments);
    std::printf("cache: %d moments of 4 accounts written in %lld ms\n", kOwnMoments + 3 * kOtherMoments,
                fill.elapsed());

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->loadData(Harness, QUrl(QStringLiteral("qrc:/bench/Harness.qml")));
    if (engine->rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    window->show();
    QQuickItem *root = window->contentItem();
    if (!frameWhere(window, [] { return true; }))
        return 2;

    // 1. Opening the page: the cached first page on the first frame.
    std::vector<double> opens;
    for (int r = 0; r < runs + 1; ++r) {
        QElapsedTimer t;
        t.start();
        window->setProperty("open", true);
        if (!frameWhere(window, [&] {
                return find(root, QStringLiteral("momentsList")) && find(root, QStringLiteral("momentAvatar"));
            }))
            return 3;
        if (r > 0) // the first opening also compiles the QML
            opens.push_back(t.nsecsElapsed() / 1e6);
        window->setProperty("open", false);
        if (!frameWhere(window, [&] { return !find(root, QStringLiteral("momentsList")); }))
            return 4;
    }
    std::printf("opening the page to the first frame with the cached entries: median %.1f ms, min %.1f, max %.1f "
                "(%d runs)\n",
                median(opens), *std::min_element(opens.begin(), opens.end()),
                *std::max_element(opens.begin(), opens.end()), runs);

    // 2. Scrolling through 500 moments, a part of a screen per frame, pictures loading.
    window->setProperty("open", true);
    if (!frameWhere(window, [&] { return find(root, QStringLiteral("momentAvatar")); }))
        return 5;
    moments::MomentList five;
    for (int page = 0; five.size() < 500; ++page)
        five.append(fx->store.getMomentList(page));
    fx->feed.patchWithServerData(five);
    auto *list = find(root, QStringLiteral("momentsList"));
    auto *content = list->property("contentItem").value<QQuickItem *>();
    auto settledRssKb = [&] {
        // The test backend keeps every request it was sent; that is the harness, not the client.
        fx->backend.clearRequests();
        engine->collectGarbage();
        QTest::qWait(200); // the pictures on screen arrive
        frameWhere(window, [] { return true; });
        return rssKb();
    };
    std::vector<qint64> samples{settledRssKb()};
    int frames = 0;
    for (int passed = 100; passed <= 500; passed += 100) {
        while (true) {
            int index = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 10),
                                      Q_ARG(qreal, list->property("contentY").toReal() + 1));
            if (index >= passed || (index < 0 && list->property("atYEnd").toBool()))
                break;
            list->setProperty("contentY", list->property("contentY").toReal() + 300);
            frameWhere(window, [] { return true; });
            QCoreApplication::processEvents();
            ++frames;
        }
        samples.push_back(settledRssKb());
        std::printf("scrolled past %d moments (%d frames): RSS +%lld KB, %d entries alive\n", passed, frames,
                    samples.back() - samples.front(), countEntries(content));
    }
    std::vector<double> steps;
    for (size_t i = 1; i < samples.size(); ++i)
        steps.push_back(double(samples[i] - samples[i - 1]));
    std::printf("RSS growth per 100 moments scrolled: median %.0f KB (first 100: %lld KB, last 100: %lld KB)\n",
                median(steps), samples[1] - samples[0], samples.back() - samples[samples.size() - 2]);

    // 3. A like on the entry at the top of the screen.
    const int index = 480;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1)); // ListView.Beginning
    frameWhere(window, [] { return true; });
    const auto target = fx->feed.moments()->at(index);
    const QString entryName = "momentEntry_" + target->circleKey;
    auto likers = [&] {
        QQuickItem *entry = find(content, entryName);
        QQuickItem *line = entry ? find(entry, QStringLiteral("momentLikesLine")) : nullptr;
        return line ? QQmlProperty::read(line, "Accessible.name", qmlContext(line)).toString() : QString();
    };
    std::vector<double> updates, frameTimes;
    for (int r = 0; r < 51; ++r) {
        QList<std::shared_ptr<store::PraiseJsonModel>> praise = target->praise;
        const bool liking = r % 2 == 0;
        if (liking)
            praise.append(store::PraiseJsonModel::fromJson(like(Me, "alice")));
        QElapsedTimer t;
        t.start();
        fx->store.updateMomentItem(target->circleKey, praise, liking);
        const double update = t.nsecsElapsed() / 1e6;
        if (!frameWhere(window, [&] { return likers().contains(QStringLiteral("alice")) == liking; }))
            return 6;
        if (r > 0) {
            updates.push_back(update);
            frameTimes.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::printf("a like: cache, list and entry updated in median %.2f ms (max %.2f); to the first frame showing it "
                "median %.1f ms (max %.1f)\n",
                median(updates), *std::max_element(updates.begin(), updates.end()), median(frameTimes),
                *std::max_element(frameTimes.begin(), frameTimes.end()));
    std::printf("RSS at the end: %lld MB\n", rssKb() / 1024);

    engine.reset();
    fx.reset();
    return 0;
}

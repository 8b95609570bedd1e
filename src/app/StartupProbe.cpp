/*
 * Measures a start when the environment asks for it, prints two lines and ends the program. The
 * render handler waits for the first frame whose list holds every conversation, then starts the
 * clocks and the tick timer. The end of the cache's opening runs finish, which prints the second
 * line and exits. Both handlers share one heap-allocated Probe that lives until the application
 * quits.
 */
#include "app/StartupProbe.h"

#include "app/AppModels.h"
#include "app/VisibleItems.h"
#include "chat/ConversationListModel.h"
#include "chat/MsgPageModel.h"
#include "core/Navigator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace quorix {

namespace {

qint64 residentKb()
{
    // The line reads like "VmRSS:   51200 kB", which gives 51200; -1 means it could not be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Probe
{
    QElapsedTimer sinceFirstFrame;
    // The largest gap between two ticks: ticks at 5, 10 and 90 ms give 80. A value near 5 is just
    // the timer's own interval.
    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    bool shown = false;
};

} // namespace

void installStartupProbe(QQuickWindow *window, AppModels *models)
{
    if (qEnvironmentVariableIsEmpty("QUORIX_STARTUP_PROBE"))
        return;
    auto *probe = new Probe;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [probe] { delete probe; });
    // The longest the event loop did not come round between the first frame and the rest of the
    // cache being open: what the user would feel as a freeze.
    auto *tick = new QTimer(window);
    tick->setInterval(5);
    QObject::connect(tick, &QTimer::timeout, window,
                     [probe] { probe->longestStallMs = std::max(probe->longestStallMs, probe->sinceTick.restart()); });
    auto finish = [probe, models] {
        std::printf("rest-open-after-first-frame-ms %lld longest-stall-ms %lld rss-kb %lld\n",
                    qlonglong(probe->sinceFirstFrame.elapsed()), qlonglong(probe->longestStallMs),
                    qlonglong(residentKb()));
        std::fflush(stdout);
        Q_UNUSED(models);
        QCoreApplication::exit(0);
    };
    QObject::connect(models->cache(), &store::LocalStoreManager::opened, window, [probe, finish] {
        // If the cache opened before that frame, nothing happens here and the isFullyOpen() check
        // below ends the run instead.
        if (probe->shown)
            QTimer::singleShot(0, qApp, finish);
    });
    // afterRendering, not frameSwapped: the software renderer offscreen reports no swaps.
    QObject::connect(window, &QQuickWindow::afterRendering, window, [window, models, probe, tick, finish] {
        // Rendering goes on after the measured frame, so shown keeps the first line from being
        // printed twice.
        if (probe->shown || models->navigator()->currentPath() != QLatin1String("/"))
            return;
        auto *pane = findVisibleItem(window->contentItem(), QStringLiteral("conversationListPane"));
        auto *list = pane ? findVisibleItem(pane, QStringLiteral("conversationList")) : nullptr;
        if (!pane || !list || !pane->property("loadedOnce").toBool()
            || list->property("count").toInt() != models->msgs()->conversations()->rowCount())
            return;
        probe->shown = true;
        std::printf("first-frame rows %d rss-kb %lld\n", models->msgs()->conversations()->rowCount(),
                    qlonglong(residentKb()));
        std::fflush(stdout);
        probe->sinceFirstFrame.start();
        probe->sinceTick.start();
        tick->start();
        if (models->cache()->isFullyOpen())
            QTimer::singleShot(0, qApp, finish);
    });
}

} // namespace quorix

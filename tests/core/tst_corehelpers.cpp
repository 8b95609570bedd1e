// The time labels against a fixed "now", server time parsing, the toast's 2 s suppression
// and 3 s display on a hand-driven clock, the loading overlay, the navigation stack.
#include "ManualClock.h"

#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace quorix;

// Checks the small helpers one at a time: each test builds its own object on the stack and looks
// at the state and signals it leaves, with no window involved. The label rows from
// relativeTime_data pass through relativeTime one by one. The tests share nothing but the
// process-wide Clock, which the toast test replaces and puts back.
class CoreHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void relativeTime_data()
    {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<bool>("inSeconds");
        QTest::addColumn<QString>("expected");
        constexpr qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
        // now: 2026-03-10 15:20:00 local time
        const QDateTime now(QDate(2026, 3, 10), QTime(15, 20));
        const qint64 nowMs = now.toMSecsSinceEpoch();
        QTest::newRow("30 s") << 30 * s << false << "刚刚";
        QTest::newRow("future") << -5 * m << false << "刚刚";
        QTest::newRow("59 s") << 59 * s << false << "刚刚";
        QTest::newRow("1 min") << m << false << "1分钟前";
        QTest::newRow("59 min") << 59 * m << false << "59分钟前";
        QTest::newRow("23 h") << 23 * h << false << "23小时前";
        // "Yesterday" goes by elapsed hours, not by calendar day: 30 h back is 03-09 09:20 and 47
        // h back is 03-08 16:20, two dates earlier, yet both read 昨天.
        QTest::newRow("30 h") << 30 * h << false
                              << "昨天 " + QDateTime::fromMSecsSinceEpoch(nowMs - 30 * h).toString("HH:mm");
        QTest::newRow("47 h") << 47 * h << false
                              << "昨天 " + QDateTime::fromMSecsSinceEpoch(nowMs - 47 * h).toString("HH:mm");
        QTest::newRow("3 days") << 3 * d << false << "3天前";
        // Days and weeks round down: 6 days 23 h stays at 6, 20 / 7 gives 2 and 29 / 7 gives 4. At
        // 45 days the label is a plain date, here 2026-01-24.
        QTest::newRow("6 days") << 6 * d + 23 * h << false << "6天前";
        QTest::newRow("20 days") << 20 * d << false << "2周前";
        QTest::newRow("29 days") << 29 * d << false << "4周前";
        QTest::newRow("45 days") << 45 * d << false
                                 << QDateTime::fromMSecsSinceEpoch(nowMs - 45 * d).toString("yyyy-MM-dd");
        QTest::newRow("seconds, 3 days") << 3 * d << true << "3天前";
        QTest::newRow("seconds, 5 min") << 5 * m << true << "5分钟前";
    }

    void relativeTime()
    {
        QFETCH(qint64, agoMs);
        QFETCH(bool, inSeconds);
        QFETCH(QString, expected);
        const qint64 nowMs = QDateTime(QDate(2026, 3, 10), QTime(15, 20)).toMSecsSinceEpoch();
        qint64 timestamp = nowMs - agoMs;
        // The formatter is not told the unit, so it has to recognise seconds by itself. Now and
        // the offsets are whole seconds, so the division loses nothing.
        if (inSeconds)
            timestamp /= 1000;
        QCOMPARE(TimeFormat::formatRelativeTime(timestamp, nowMs), expected);
    }

    void serverTimes()
    {
        QCOMPARE(TimeFormat::stringToTimestampMs("2026-03-10 15:20:05"),
                 QDateTime(QDate(2026, 3, 10), QTime(15, 20, 5)).toMSecsSinceEpoch());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TimeFormat::stringToTimestampMs("2026-03-10"));
        // The member returns 0 for text it cannot parse, where the static parser above throws.
        QCOMPARE(TimeFormat(nullptr).toTimestampMs("garbage"), 0);
    }

    void toastSuppressionAndDisplay()
    {
        test::ManualClock clock;
        Clock::setInstance(&clock);
        // Declared between the clock and the toast on purpose: on any exit, a failed check
        // included, the toast is destroyed first, then the instance is reset, and only then does
        // the manual clock go.
        auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        ToastService toast(nullptr);
        QSignalSpy shown(&toast, &ToastService::shown);

        QVERIFY(toast.showToast("first"));
        QCOMPARE(toast.title(), QStringLiteral("提示"));
        clock.advance(1000);
        QVERIFY(!toast.showToast("second", ToastService::Error)); // 1 s later: dropped
        QCOMPARE(toast.text(), QStringLiteral("first"));
        clock.advance(1500);
        // Counted from the last toast shown. Had the dropped one restarted the 2 s window, only
        // 1500 ms would have passed and this one would be dropped too.
        QVERIFY(toast.showToast("third", ToastService::Error)); // 2.5 s after the first: shown
        QCOMPARE(toast.title(), QStringLiteral("错误"));
        QCOMPARE(toast.text(), QStringLiteral("third"));
        QVERIFY(toast.isVisible());
        // The third toast has its own 3 s, from 2500 to 5500 on this clock; the end of the first
        // one's time at 3000 must not hide it.
        clock.advance(2999);
        QVERIFY(toast.isVisible());
        clock.advance(1);
        QVERIFY(!toast.isVisible());
        QCOMPARE(shown.size(), 2);

        // The system time set back an hour does not silence the toasts for that hour.
        clock.advance(3000);
        QVERIFY(toast.showToast("fourth", ToastService::Error));
        clock.setWallClock(clock.nowMs() - 3'600'000);
        clock.advance(2000);
        // Exactly 2000 ms after the fourth, so the limit itself already lets a toast through.
        QVERIFY(toast.showToast("fifth", ToastService::Error));
    }

    void overlayShowTwiceHideOnce()
    {
        LoadingOverlayState overlay(nullptr);
        overlay.show();
        QCOMPARE(overlay.text(), QStringLiteral("加载中…"));
        overlay.show("正在上传...");
        QCOMPARE(overlay.text(), QStringLiteral("加载中…")); // already shown: nothing changes
        // Shows are not counted: one hide is enough after two shows.
        overlay.hide();
        QVERIFY(!overlay.isShown());
        overlay.hide();
        QVERIFY(!overlay.isShown());
    }

    void navigatorStack()
    {
        Navigator nav(nullptr);
        QAbstractItemModelTester tester(&nav, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&nav, &Navigator::pageRemoved);
        nav.push("/");
        // Read before replace, which drops this page and must report its id through pageRemoved.
        const int main = nav.currentPageId();
        nav.replace("/login");
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().first().toInt(), main);
        // The query does not count in the comparison, so this is still the current /login.
        nav.pushUnlessCurrent("/login?x=1");
        QCOMPARE(nav.depth(), 1);
        nav.push("/register");
        nav.back();
        QCOMPARE(nav.currentRoute(), QStringLiteral("/login"));
        nav.back(); // never empties the stack
        QCOMPARE(nav.depth(), 1);
    }

    // A session ends on "/" above "/login": the sign-in screen built by resetTo asks for its
    // model and keeps it; the old screens' model is released, not handed to the new screen.
    void resetToGivesTheNewPageALiveLazyModel()
    {
        Navigator nav(nullptr);
        ModelRegistry registry;
        registry.setNavigator(&nav);
        int built = 0;
        registry.registerLazy<ToastService>([&built] {
            ++built;
            return new ToastService(nullptr);
        });
        QPointer<ToastService> shown;
        // What the window does: every page that comes asks for its model.
        connect(&nav, &QAbstractItemModel::rowsInserted, &nav, [&] {
            if (nav.currentRoute() == QLatin1String("/login"))
                shown = registry.get<ToastService>();
        });
        nav.push("/login");
        QPointer<ToastService> first = shown;
        nav.push("/");
        nav.resetTo("/login");
        QCOMPARE(nav.depth(), 1);
        // No event loop runs here, so deferred deletes stay pending until delivered by hand. Only
        // then can the QPointer below turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(shown);
        // One build for each /login page. A count of 1 would mean the new page got the old model.
        QCOMPARE(built, 2);
        QCOMPARE(registry.peek<ToastService>(), shown.data());
    }
};

QTEST_GUILESS_MAIN(CoreHelpersTest)
#include "tst_corehelpers.moc"

// The notice list and the bulletin details against the scriptable backend and a real
// cache: pages of 10 read as the user scrolls up, a pushed notice first only while the pane
// is shown, which cards open details (type 2 only), a bulletin that cannot be fetched, and
// a bulletin answered late.
#include "Await.h"
#include "ManualClock.h"
#include "TestApp.h"
#include "TestBackend.h"

#include "account/NoticeDetailsPageModel.h"
#include "account/NoticeHtml.h"
#include "account/SystemNoticePageModel.h"
#include "account/UserInfoModel.h"
#include "core/LoadingOverlayState.h"
#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/StorageService.h"
#include "realtime/PushHandler.h"
#include "store/local/LocalStoreManager.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using quorix::test::TestBackend;

// Drives the notice list and the bulletin details of a signed-in app, with notices entering as
// pushed frames and bulletins answered by the test backend. push() hands a frame to the push
// handler, which files it in the cache; getNoticeList() and loadMore() read it from there into the
// list model, and openDetails() fetches a bulletin for the details model. Every test gets a new
// app, backend and folder, while the manual clock and the Chinese texts are shared by all. The
// notices menu has to be selected before the list is read, since the pushes depend on whether it
// is shown.
class NoticeModelsTest : public QObject
{
    Q_OBJECT

private:
    test::ManualClock clock{1'765'000'000'000};
    // Owned here because the localization helper is only given a plain pointer. The expected
    // messages are the Chinese texts.
    std::unique_ptr<S> zh;
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;

    // A "SystemNotice" push as the server sends it, through the push handling.
    void push(qint64 id, int type, const QString &title, qint64 time)
    {
        // The id is sent as a string and the type as a number. The content is derived from the
        // title, so a test only has to tell notices apart by title.
        const QJsonObject content{{"noticeId", QString::number(id)},   {"noticeType", type}, {"noticeTitle", title},
                                  {"noticeContent", title + "的内容"}, {"createTime", time}, {"updateTime", time}};
        const QJsonObject frame{{"code", "SystemNotice"}, {"message", QJsonObject{{"content", content}}}};
        // The frame is handled before this returns: the tests read the list straight afterwards
        // without waiting.
        app->push()->handleFrame(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    // The titles in row order, with row 0 the newest notice.
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < app->notices()->noticeList()->rowCount(); ++i)
            out.append(app->notices()->noticeList()->notice(i)->noticeTitle);
        return out;
    }

private slots:
    void initTestCase()
    {
        // Installed before init() builds the first app, so that no app starts on the real clock.
        Clock::setInstance(&clock);
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
    }

    // The clock is a member of this object, so the global pointer to it is cleared while the
    // object still exists.
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    void init()
    {
        // The clock is shared between tests and moves only by hand; this keeps a test from
        // starting at the very moment the previous one ended.
        clock.advance(10'000);
        backend = std::make_unique<TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        app = test::makeTestApp(backend->baseUrl(), backend->wsUrl(), dir->path());
        // User 7 is signed in before any test pushes a notice or asks for a bulletin.
        test::await(app->userInfo()->updateUserInfo(QVariantMap{{"balance", 0},
                                                                {"id", 7},
                                                                {"mobile", "13800000007"},
                                                                {"userName", "小明"},
                                                                {"realName", "小明"},
                                                                {"trcSdkAppId", 1},
                                                                {"userSign", "s"},
                                                                {"activeStatus", 1},
                                                                {"delFlag", 0},
                                                                {"level", 1}}));
        app->api()->setToken(QStringLiteral("tok"));
    }

    void cleanup()
    {
        // The app goes first, as it still works with the backend's addresses and the files in the
        // folder.
        app.reset();
        backend.reset();
        dir.reset();
    }

    void pagesAsTheUserScrollsUp()
    {
        // The times rise with the number, from 1,000,001 to 1,000,025, so 通知25 is the newest.
        for (int i = 1; i <= 25; ++i)
            push(i, 1, QStringLiteral("通知%1").arg(i), 1'000'000 + i);
        // Attached while the list is still empty, so it checks the model's signals through every
        // load below; a breach is reported as a test failure.
        QAbstractItemModelTester tester(app->notices()->noticeList(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Pushed while the conversation list was shown: none listed in memory.
        QCOMPARE(app->notices()->noticeList()->rowCount(), 0);
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->notices()->getNoticeList();
        QCOMPARE(app->notices()->noticeList()->rowCount(), 10);
        QCOMPARE(titles().first(), QStringLiteral("通知25")); // newest first: at the bottom
        app->notices()->loadMore();
        QCOMPARE(app->notices()->noticeList()->rowCount(), 20);
        app->notices()->loadMore();
        // The third page is short: 25 notices make pages of 10, 10 and 5.
        QCOMPARE(app->notices()->noticeList()->rowCount(), 25);
        QCOMPARE(titles().last(), QStringLiteral("通知1"));
        // Pages count from 0, so three loaded pages leave the number at 2.
        QCOMPARE(app->notices()->noticePage(), 2);
        app->notices()->loadMore(); // nothing further
        QCOMPARE(app->notices()->noticeList()->rowCount(), 25);
        // An empty page must not advance the number, or a later load would start too far on.
        QCOMPARE(app->notices()->noticePage(), 2);
        // The loading flag has to fall even when nothing was found; otherwise it would stay set
        // after the last page.
        QVERIFY(!app->notices()->isLoadingMore());

        // The pane opened again: page 0, and paging starts again after it (no page skipped).
        app->notices()->getNoticeList();
        QCOMPARE(app->notices()->noticeList()->rowCount(), 10);
        app->notices()->loadMore();
        // Row 10 is the first row of page 1. Page 0 holds 25 down to 16, so 15 must follow;
        // continuing from the old page number would give something else.
        QCOMPARE(titles().at(10), QStringLiteral("通知15"));
    }

    void pushedWhileShownComesFirst()
    {
        push(1, 1, QStringLiteral("旧的"), 1000);
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->notices()->getNoticeList();
        // This one reaches the list without another getNoticeList(), because the pane is shown
        // now; the first notice came in through the cache.
        push(2, 2, QStringLiteral("新的"), 2000);
        QCOMPARE(titles(), (QStringList{QStringLiteral("新的"), QStringLiteral("旧的")}));
        // The same notice again takes its row, not a second one.
        push(2, 2, QStringLiteral("新的"), 2000);
        QCOMPARE(titles().size(), 2);
        // While the notices are shown their conversation stays read.
        QCOMPARE(app->cache()->getMessage(QStringLiteral("SystemNotice"))->unReadNum, QStringLiteral("0"));
    }

    void checkDetails_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("opens");
        QTest::newRow("notification") << 1 << false;
        QTest::newRow("bulletin") << 2 << true;
        QTest::newRow("type 3") << 3 << false;
    }

    void checkDetails()
    {
        QFETCH(int, type);
        QFETCH(bool, opens);
        // The answer is set for all three types, so a count of 0 below means that no request was
        // made, not that one failed.
        backend->onJson("/corvale/sys/getNotice/5",
                        {{"code", 200},
                         {"data", QJsonObject{{"noticeTitle", "维护"},
                                              {"noticeContent", "<p onclick=\"x()\">今晚</p>"},
                                              {"createTime", "2025-12-06 10:00:00"}}}});
        push(5, type, QStringLiteral("维护"), 1000);
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->notices()->getNoticeList();
        // The spy has to exist before openDetails() runs, or it would miss the signal.
        QSignalSpy requested(app->notices(), &SystemNoticePageModel::detailsRequested);
        test::await(app->notices()->openDetails(app->notices()->noticeList()->notice(0)));
        QCOMPARE(requested.size(), opens ? 1 : 0);
        QCOMPARE(backend->count("/corvale/sys/getNotice/5"), opens ? 1 : 0);
        QCOMPARE(app->noticeDetails()->hasDetails(), opens);
        // Holds for all types: whether or not a request was made, no loading overlay may be left
        // over the window.
        QVERIFY(!app->overlay()->isShown());
        if (opens) {
            QCOMPARE(app->noticeDetails()->noticeTitle(), QStringLiteral("维护"));
            // The onclick from the reply is gone, so the details model keeps the sanitised body
            // and not the one the server sent.
            QCOMPARE(app->noticeDetails()->noticeContent(), QStringLiteral("<p>今晚</p>"));
            QCOMPARE(app->noticeDetails()->createTime(), QStringLiteral("2025-12-06 10:00:00"));
        }
    }

    // A bulletin that cannot be fetched: the message, and the panel opens on the last one
    // loaded.
    void bulletinThatCannotBeFetched()
    {
        backend->onJson("/corvale/sys/getNotice/1", {{"code", 200},
                                                     {"data", QJsonObject{{"noticeTitle", "第一"},
                                                                          {"noticeContent", "一"},
                                                                          {"createTime", "2025-12-06 10:00:00"}}}});
        // Two kinds of failure: number 2 is refused with a message from the server, while number 3
        // is answered with code 200 but lacks the content and the time.
        backend->onJson("/corvale/sys/getNotice/2", {{"code", 404}, {"message", "公告不存在"}});
        backend->onJson("/corvale/sys/getNotice/3", {{"code", 200}, {"data", QJsonObject{{"noticeTitle", "缺内容"}}}});
        push(1, 2, QStringLiteral("第一"), 1000);
        push(2, 2, QStringLiteral("第二"), 2000);
        push(3, 2, QStringLiteral("第三"), 3000);
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->notices()->getNoticeList();
        QSignalSpy requested(app->notices(), &SystemNoticePageModel::detailsRequested);
        // The newest comes first, so row 2 is bulletin 1, row 1 is bulletin 2 and row 0 is
        // bulletin 3. The good one is opened first to have something to fall back on.
        test::await(app->notices()->openDetails(app->notices()->noticeList()->notice(2)));
        QCOMPARE(app->noticeDetails()->noticeTitle(), QStringLiteral("第一"));
        // The clock stands still otherwise, and the next card would be opened at the same instant
        // as the last.
        clock.advance(10'000);
        test::await(app->notices()->openDetails(app->notices()->noticeList()->notice(1)));
        QCOMPARE(app->toast()->text(), QStringLiteral("公告不存在"));
        clock.advance(10'000);
        test::await(app->notices()->openDetails(app->notices()->noticeList()->notice(0)));
        // The incomplete reply brings no message of its own, so the app's localized text is shown.
        QCOMPARE(app->toast()->text(), QStringLiteral("公告详情加载失败"));
        // One signal for each card: the two failures ask for the panel as well.
        QCOMPARE(requested.size(), 3);
        QCOMPARE(app->noticeDetails()->noticeTitle(), QStringLiteral("第一"));
        QVERIFY(!app->overlay()->isShown());
    }

    // The bulletin whose reply comes last is not necessarily the one asked for last: an answer
    // to an earlier request, or to the previous session, never replaces the shown one.
    void lateBulletinIsDropped()
    {
        // Builds a complete reply in which title and content both name the bulletin, so a mix of
        // two replies would show.
        const auto body = [](const QString &title) {
            return QJsonObject{{"code", 200},
                               {"data", QJsonObject{{"noticeTitle", title},
                                                    {"noticeContent", "<p>" + title + "</p>"},
                                                    {"createTime", "2025-12-06 10:00:00"}}}};
        };
        backend->onJson("/corvale/sys/getNotice/1", body("第一"));
        backend->onJson("/corvale/sys/getNotice/2", body("第二"));
        backend->hold("/corvale/sys/getNotice/1");
        auto first = app->noticeDetails()->getNotice(1);
        // Waits until the first request has reached the backend, so that the second is certainly
        // the later one.
        QTRY_COMPARE(backend->heldCount(), 1);
        QVERIFY(test::await(app->noticeDetails()->getNotice(2)));
        QCOMPARE(app->noticeDetails()->noticeTitle(), QStringLiteral("第二"));
        backend->release("/corvale/sys/getNotice/1");
        // The late call ends with false, which tells its caller that the reply was not taken over.
        // The pending call is moved into await(), so it cannot be used again.
        QVERIFY(!test::await(std::move(first)));
        QCOMPARE(app->noticeDetails()->noticeTitle(), QStringLiteral("第二"));
        QCOMPARE(app->noticeDetails()->noticeContent(), QStringLiteral("<p>第二</p>"));
        // The plain text is checked too, since it has to match the bulletin shown and not the late
        // one.
        QCOMPARE(app->noticeDetails()->noticeText(), QStringLiteral("第二"));
    }
};

QTEST_MAIN(NoticeModelsTest)
#include "tst_noticemodels.moc"

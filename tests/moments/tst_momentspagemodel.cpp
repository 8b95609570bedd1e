// The moments feeds over a real cache and the loopback backend: the cached page shown at once,
// the server's pages merged by the feed's rules (a table), paging and its flags, pruning of
// the cache, pages that fail, several accounts in one cache, pages answered late, and the
// list changed row by row, never reset.
#include "LogCapture.h"
#include "MomentsFixture.h"

#include <QAbstractItemModelTester>

using namespace quorix;
using namespace quorix::test;

class MomentsPageModelTest : public QObject
{
    Q_OBJECT

private slots:
    // mergeServerPage: each entry "id@minute", the page's first; the expected ids in order.
    void mergeRules_data()
    {
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QStringList>("feed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("disjoint, newest first")
            << QStringList{"3@30", "1@10"} << QStringList{"2@20"} << QStringList{"3", "2", "1"};
        QTest::newRow("duplicate collapsed")
            << QStringList{"2@20", "1@10"} << QStringList{"2@20", "0@05"} << QStringList{"2", "1", "0"};
        QTest::newRow("empty page keeps the feed sorted")
            << QStringList{} << QStringList{"1@10", "2@20"} << QStringList{"2", "1"};
        QTest::newRow("equal times: the greater id first")
            << QStringList{"5@10", "4@10"} << QStringList{"3@10"} << QStringList{"5", "4", "3"};
        QTest::newRow("a later page of equal times goes after the feed")
            << QStringList{"2@10", "1@10"} << QStringList{"4@10", "3@10"} << QStringList{"4", "3", "2", "1"};
        QTest::newRow("ids of other lengths")
            << QStringList{"99@10"} << QStringList{"101@10", "100@10"} << QStringList{"101", "100", "99"};
        QTest::newRow("both empty") << QStringList{} << QStringList{} << QStringList{};
    }

    void mergeRules()
    {
        QFETCH(QStringList, page);
        QFETCH(QStringList, feed);
        QFETCH(QStringList, expected);
        auto build = [](const QStringList &entries) {
            moments::MomentList out;
            for (const QString &e : entries) {
                const QStringList p = e.split('@');
                out.append(MomentsFixture::cached(momentJson(p[0].toLongLong(), 9, p[1].toInt())));
            }
            return out;
        };
        QStringList ids;
        for (const auto &m : moments::mergeServerPage(build(page), build(feed)))
            ids.append(QString::number(m->circleId));
        QCOMPARE(ids, expected);
    }

    // A moment in the page and in the feed: the server's copy (with its newer likes) is kept.
    void mergeKeepsTheServersCopy()
    {
        const auto stale = MomentsFixture::cached(momentJson(1, 9, 10));
        const auto fresh = MomentsFixture::cached(momentJson(1, 9, 10, {like(12, "carol")}));
        const auto merged = moments::mergeServerPage({fresh}, {stale});
        QCOMPARE(merged.size(), 1);
        QCOMPARE(merged.first()->praise.size(), 1);
    }

    // Times are compared as text: a time written another way sorts by its characters.
    void timesCompareAsText()
    {
        auto at = [](qint64 id, const QString &time) {
            QJsonObject json = momentJson(id, 9, 0);
            json["createTime"] = time;
            return MomentsFixture::cached(json);
        };
        const auto merged = moments::mergeServerPage(
            {at(1, "2025-12-06 09:00:00"), at(2, "2025-12-06 10:00:00"), at(3, "2025/12/06 08:00")}, {});
        QCOMPARE(merged.at(0)->circleId, 3); // '/' sorts after '-'
        QCOMPARE(merged.at(1)->circleId, 2);
        QCOMPARE(merged.at(2)->circleId, 1);
    }

    void cachedPageShowsAtOnceThenTheServersPageIsMerged()
    {
        MomentsFixture f;
        QAbstractItemModelTester tester(f.feed.moments(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.cache(momentJson(20, 9, 20));
        f.cache(momentJson(10, 9, 10));
        f.backend.hold(FeedPath);
        f.feed.initMomentList();
        // Before any reply: the cache, newest key first.
        QCOMPARE(f.feedKeys(), (QStringList{f.key(20), f.key(10)}));
        QVERIFY(f.feed.loading());
        QTRY_COMPARE(f.backend.heldCount(), 1);
        const QJsonObject body = f.backend.requests(FeedPath).first().json();
        QCOMPARE(body, (QJsonObject{{"moreFlag", false}, {"pageNum", 1}, {"pageSize", 10}}));

        QSignalSpy resets(f.feed.moments(), &QAbstractItemModel::modelReset);
        f.backend.onJson(FeedPath, pageReply({momentJson(30, 9, 30), momentJson(20, 9, 20)}));
        f.backend.release(FeedPath);
        QTRY_VERIFY(!f.feed.loading());
        // 10 is not on the server's last page: gone from the feed and the cache.
        QCOMPARE(f.feedKeys(), (QStringList{f.key(30), f.key(20)}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f.feed.pageNum(), 2);
        QVERIFY(f.feed.cacheOverlap()); // 20 was in both
        QVERIFY(f.feed.noMoreData()); // fewer than ten
        // Stored under "<id>_<owner>" with the owner.
        const auto stored = f.store.getMomentList(0);
        QCOMPARE(stored.first()->circleKey, QStringLiteral("30_7"));
        QCOMPARE(stored.first()->belongId, Me);
        QCOMPARE(f.cachedKeys(), (QStringList{f.key(30), f.key(20)}));
    }

    void emptyFirstPageEmptiesOnlyThisAccountsMoments()
    {
        MomentsFixture f;
        f.cache(momentJson(1, 9, 1));
        f.cache(momentJson(2, 9, 2), 8); // another account on this computer
        f.backend.onJson(FeedPath, pageReply({}));
        f.openFeed();
        QVERIFY(f.feedKeys().isEmpty());
        QVERIFY(f.cachedKeys().isEmpty());
        QCOMPARE(f.feed.pageNum(), 1);
        QVERIFY(!f.feed.noMoreData());
        // The other account still has its moment.
        await(f.storage.setItem(StorageService::UserIdKey, "8"));
        QCOMPARE(f.store.getMomentList(0).size(), 1);
    }

    void accountsAreKeptApart()
    {
        MomentsFixture f;
        f.cache(momentJson(1, 9, 1), 8);
        f.backend.hold(FeedPath);
        f.feed.initMomentList();
        QVERIFY(f.feedKeys().isEmpty());
        // The same moment seen by two accounts is two records.
        f.backend.onJson(FeedPath, pageReply({momentJson(1, 9, 1)}));
        f.backend.release(FeedPath);
        QTRY_COMPARE(f.feedKeys(), QStringList{QStringLiteral("1_7")});
        QVERIFY(f.store.boxes().moment->contains(QStringLiteral("1_8")));
    }

    void pagingAndLoadMore()
    {
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(100, 10, 59)));
        f.openFeed();
        QCOMPARE(f.feed.moments()->rowCount(), 10);
        QVERIFY(!f.feed.noMoreData()); // a full page: there may be more
        QCOMPARE(f.feed.pageNum(), 2);

        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(110, 3, 40)));
        await(f.feed.loadMoreMoments());
        QCOMPARE(f.backend.requests(FeedPath).last().json().value("pageNum").toInt(), 2);
        QCOMPARE(f.feed.moments()->rowCount(), 13);
        QVERIFY(f.feed.noMoreData());
        QCOMPARE(f.feed.pageNum(), 3);

        // Nothing more is asked for until the feed is opened again.
        const int asked = f.backend.count(FeedPath);
        await(f.feed.loadMoreMoments());
        await(f.feed.getCircleDataList());
        QCOMPARE(f.backend.count(FeedPath), asked);
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(100, 10, 59)));
        f.openFeed();
        QCOMPARE(f.backend.requests(FeedPath).last().json().value("pageNum").toInt(), 1);
        QVERIFY(!f.feed.noMoreData());
    }

    // Thirty moments of one time, ids of two lengths, all cached from an earlier opening: the
    // cached page and every page loaded after it follow the server's order (the cache's key
    // order puts "99_" before "124_"), each load appends the next ten, and the feed pages on
    // until the server has no more.
    void tiedTimesPageOnInTheServersOrder()
    {
        MomentsFixture f;
        QList<QJsonArray> pages(4);
        for (int i = 0; i < 30; ++i) {
            f.cache(momentJson(124 - i, 9, 30));
            pages[i / 10].append(momentJson(124 - i, 9, 30));
        }
        QStringList expected;
        for (int id = 124; id >= 95; --id)
            expected.append(f.key(id));
        f.backend.onJson(FeedPath, pageReply(pages[0]));
        f.openFeed();
        QCOMPARE(f.feedKeys(), expected.mid(0, 10));
        for (int page = 2; page <= 4; ++page) {
            f.backend.onJson(FeedPath, pageReply(pages[page - 1]));
            await(f.feed.loadMoreMoments());
            QCOMPARE(f.backend.requests(FeedPath).last().json().value("pageNum").toInt(), page);
            QCOMPARE(f.feedKeys(), expected.mid(0, qMin(30, page * 10)));
        }
        QVERIFY(f.feed.noMoreData());
        QCOMPARE(f.cachedKeys().size(), 30);
    }

    // Once cache and server agree, loading more shows the next cached page at once and prunes
    // it by the server's page; what the server shows to be gone leaves the feed too.
    void cachedPagesArePrunedByTheServersPages()
    {
        MomentsFixture f;
        // Cached: 100..119, 119 the newest. The server lost 117 and 102.
        for (int i = 0; i < 20; ++i)
            f.cache(momentJson(100 + i, 9, i));
        QJsonArray page1, page2;
        for (int i = 119; i >= 100; --i) {
            if (i == 117 || i == 102)
                continue;
            (page1.size() < 10 ? page1 : page2).append(momentJson(i, 9, i - 100));
        }
        f.backend.onJson(FeedPath, pageReply(page1)); // 119 .. 109 without 117
        f.openFeed();
        QVERIFY(f.feed.cacheOverlap());
        // 117 is newer than the page's oldest and not on it: gone.
        QVERIFY(!f.feedKeys().contains(f.key(117)));
        QVERIFY(!f.cachedKeys().contains(f.key(117)));
        QCOMPARE(f.feedKeys().size(), 10);
        QCOMPARE(f.feedKeys().first(), f.key(119));

        f.backend.hold(FeedPath);
        f.feed.requestMoreMoments();
        // The next cached page (108 .. 100) shows at once.
        QCOMPARE(f.feedKeys().size(), 19);
        QVERIFY(f.feedKeys().contains(f.key(102)));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.onJson(FeedPath, pageReply(page2)); // 108 .. 100 without 102: the last page
        f.backend.release(FeedPath);
        QTRY_VERIFY(!f.feed.loading());
        QVERIFY(f.feed.noMoreData());
        QCOMPARE(f.feed.pageNum(), 3);
        QVERIFY(!f.feedKeys().contains(f.key(102)));
        QVERIFY(!f.cachedKeys().contains(f.key(102)));
        QCOMPARE(f.feedKeys().size(), 18);
        QCOMPARE(f.feedKeys().last(), f.key(100));
    }

    // A page whose required member is missing or mistyped fails whole: nothing stored, the
    // feed and the page number as they were, a log line and no toast.
    void badPages_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QJsonObject noId = momentJson(2, 9, 2);
        noId.remove("circleId");
        QJsonObject textId = momentJson(2, 9, 2);
        textId["circleId"] = "2";
        QJsonObject noTime = momentJson(2, 9, 2);
        noTime.remove("createTime");
        QJsonObject textPraise = momentJson(2, 9, 2);
        textPraise["isPraise"] = "true";
        QJsonObject badFiles = momentJson(2, 9, 2);
        badFiles["fileList"] = "not json";
        QJsonObject badLike = momentJson(2, 9, 2);
        badLike["praise"] = R"([{"userId":3}])";
        auto page = [](const QJsonObject &bad) {
            return QJsonValue(QJsonObject{{"listImFriendCircle", QJsonArray{momentJson(3, 9, 3), bad}}});
        };
        QTest::newRow("circleId missing") << page(noId);
        QTest::newRow("circleId as text") << page(textId);
        QTest::newRow("createTime missing") << page(noTime);
        QTest::newRow("isPraise as text") << page(textPraise);
        QTest::newRow("fileList not an array") << page(badFiles);
        QTest::newRow("like without a name") << page(badLike);
        QTest::newRow("element not an object")
            << QJsonValue(QJsonObject{{"listImFriendCircle", QJsonArray{momentJson(3, 9, 3), 5}}});
        QTest::newRow("list missing") << QJsonValue(QJsonObject{});
        QTest::newRow("list not an array") << QJsonValue(QJsonObject{{"listImFriendCircle", "[]"}});
    }

    void badPages()
    {
        QFETCH(QJsonValue, data);
        MomentsFixture f;
        f.cache(momentJson(1, 9, 1));
        LogCapture log("quorix.moments");
        f.backend.onJson(FeedPath, ChatFixture::ok(data));
        f.openFeed();
        QCOMPARE(f.feedKeys(), QStringList{f.key(1)});
        QCOMPARE(f.cachedKeys(), QStringList{f.key(1)});
        QCOMPARE(f.feed.pageNum(), 1);
        QVERIFY(log.contains(QStringLiteral("❌ getCircleDataList 出错 ")));
        QVERIFY(f.toasts.isEmpty());
    }

    void refusedPageShowsTheMessageAndChangesNothing()
    {
        MomentsFixture f;
        f.cache(momentJson(1, 9, 1));
        f.backend.onJson(FeedPath, QJsonObject{{"code", 500}, {"message", "服务繁忙"}});
        f.openFeed();
        QCOMPARE(f.toasts, QStringList{"err:服务繁忙"});
        QCOMPARE(f.feedKeys(), QStringList{f.key(1)});
        QCOMPARE(f.feed.pageNum(), 1);
        QVERIFY(!f.feed.noMoreData());
    }

    // A page answered after the feed was opened again is dropped; a load-more asked while a
    // page is on its way runs after it, so no page is skipped or read twice.
    void lateAndOverlappingPages()
    {
        MomentsFixture f;
        f.backend.hold(FeedPath);
        f.feed.initMomentList();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.feed.initMomentList(); // the refresh button, pressed again
        QTRY_COMPARE(f.backend.heldCount(), 2);
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(100, 10, 59)));
        f.backend.release(FeedPath);
        QTRY_VERIFY(!f.feed.loading());
        QCOMPARE(f.feed.pageNum(), 2); // one page merged, not two

        f.backend.hold(FeedPath);
        f.feed.requestMoreMoments();
        f.feed.requestMoreMoments();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(110, 10, 49)));
        f.backend.release(FeedPath);
        f.backend.hold(FeedPath);
        // The second asks for page 3 once page 2 is in.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QCOMPARE(f.backend.requests(FeedPath).last().json().value("pageNum").toInt(), 3);
        f.backend.onJson(FeedPath, pageReply({}));
        f.backend.release(FeedPath);
        QTRY_VERIFY(f.feed.noMoreData());
        QCOMPARE(f.feed.pageNum(), 4);
        QCOMPARE(f.feed.moments()->rowCount(), 20);
    }

    void replaceAndDelete()
    {
        MomentsFixture f;
        QAbstractItemModelTester tester(f.feed.moments(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(1, 3, 30)));
        f.openFeed();
        QSignalSpy changed(f.feed.moments(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(f.feed.moments(), &QAbstractItemModel::modelReset);

        // Not in the feed: nothing happens.
        f.feed.replaceMomentsItem(MomentsFixture::cached(momentJson(99, 9, 1)));
        QCOMPARE(changed.size(), 0);

        // A like reaching the cache changes that one entry, and only its likes and heart.
        f.store.updateMomentItem(f.key(2), QList{store::PraiseJsonModel::fromJson(like(7, "alice"))}, true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        const auto roles = changed.first().at(2).value<QList<int>>();
        QCOMPARE(QSet<int>(roles.begin(), roles.end()),
                 (QSet<int>{moments::MomentListModel::LikersRole, moments::MomentListModel::IsPraiseRole}));
        QCOMPARE(f.feed.moments()->index(1).data(moments::MomentListModel::LikersRole).toStringList(),
                 QStringList{"alice"});
        QCOMPARE(resets.size(), 0);

        f.feed.deleteMomentsItem(f.key(2));
        QCOMPARE(f.feedKeys(), (QStringList{f.key(1), f.key(3)}));
        f.feed.deleteMomentsItem(f.key(2)); // again: nothing
        QCOMPARE(f.feed.moments()->rowCount(), 2);
    }

    void sessionEndClearsTheFeed()
    {
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(1, 3, 30)));
        f.openFeed();
        QCOMPARE(f.feed.moments()->rowCount(), 3);
        f.backend.hold(FeedPath);
        f.feed.initMomentList();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.currentUser.clear();
        QCOMPARE(f.feed.moments()->rowCount(), 0);
        QVERIFY(!f.feed.loading());
        f.backend.release(FeedPath);
        QTest::qWait(100);
        QCOMPARE(f.feed.moments()->rowCount(), 0); // the old session's page is dropped
    }

    // One user's moments: the subject's cache, the second endpoint with "userId", keys of the
    // signed-in user; an empty first page deletes only that author's cached moments.
    void oneUsersMoments()
    {
        MomentsFixture f;
        f.cache(momentJson(1, 12, 1));
        f.cache(momentJson(2, 13, 2));
        f.userMoments.init("a.png", "carol", 12);
        f.backend.onJson(UserFeedPath, pageReply({momentJson(3, 12, 3), momentJson(1, 12, 1)}));
        f.userMoments.initMomentList();
        QCOMPARE(f.userMoments.moments()->rowCount(), 1);
        QTRY_COMPARE(f.userMoments.pageNum(), 2);
        QCOMPARE(f.backend.requests(UserFeedPath).first().json(),
                 (QJsonObject{{"moreFlag", false}, {"pageNum", 1}, {"pageSize", 10}, {"userId", 12}}));
        QCOMPARE(f.userMoments.moments()->rowCount(), 2);
        QVERIFY(f.cachedKeys().contains("3_7"));

        f.backend.onJson(UserFeedPath, pageReply({}));
        f.userMoments.initMomentList();
        QTRY_COMPARE(f.userMoments.moments()->rowCount(), 0);
        QCOMPARE(f.cachedKeys(), QStringList{"2_7"});
    }
};

QTEST_MAIN(MomentsPageModelTest)
#include "tst_momentspagemodel.moc"

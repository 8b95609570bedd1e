// Moments between two headless client cores (connection, push handling, cache, feed and
// actions, wired as the program wires them) signed in as two demo friends against the real
// devserver: B posts a moment through the admin endpoint, A's feed shows it, A likes and
// comments; B likes and answers A's comment, and both reach A's open feed by push, in place.
#include "ApiClient.h"
#include "Await.h"
#include "DevServerProcess.h"
#include "ManualClock.h"
#include "TestApp.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "core/CurrentUser.h"
#include "moments/MomentItemModel.h"
#include "moments/MomentsPageModel.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

namespace {

// One signed-in client without screens.
struct ClientCore
{
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app;
    SessionUser me;
    QString token;

    moments::MomentsPageModel &feed() const { return *app->moments(); }
    moments::MomentItemModel &actions() const { return *app->momentActions(); }
    QString key(qint64 circleId) const { return QString::number(circleId) + "_" + QString::number(me.id); }

    bool signIn(ApiClient &client, const QString &mobile, const DevServerProcess &server)
    {
        const auto login =
            client.post(QStringLiteral("/corvale/sys/login"), {{"mobile", mobile}, {"password", "quorix123"}});
        if (login.code != 200)
            return false;
        app = test::makeTestApp(QUrl(server.baseUrl()), QUrl(server.wsUrl()), dir.path());
        token = login.data["token"].toString();
        test::await(app->storage()->setItem(StorageService::TokenKey, token));
        app->api()->setToken(token);
        test::await(app->userInfo()->updateUserInfo(login.data["userInfo"].toObject().toVariantMap()));
        me = *app->currentUser()->user();
        test::await(app->socket()->connect());
        return QTest::qWaitFor([this] { return app->socket()->isOpen(); }, 30000);
    }
};

} // namespace

class E2eMomentsTest : public QObject
{
    Q_OBJECT

private:
    test::ManualClock clock{1'765'000'000'000};
    DevServerProcess server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<ClientCore> a;
    std::unique_ptr<ClientCore> b;

private slots:
    void initTestCase()
    {
        Clock::setInstance(&clock);
        QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
        client = std::make_unique<ApiClient>(server.baseUrl());
        a = std::make_unique<ClientCore>();
        b = std::make_unique<ClientCore>();
        QVERIFY(a->signIn(*client, "13800000001", server));
        QVERIFY(b->signIn(*client, "13800000003", server));
    }

    void cleanupTestCase()
    {
        a.reset();
        b.reset();
        Clock::setInstance(nullptr);
    }

    void postLikeCommentAndAnswerByPush()
    {
        // B posts a moment with two pictures.
        const auto posted = client->post(QStringLiteral("/corvale/admin/moment"),
                                         {{"userId", b->me.id},
                                          {"content", "端到端的动态"},
                                          {"fileList", QJsonArray{server.baseUrl() + "/corvale/file/get/a.png",
                                                                  server.baseUrl() + "/corvale/file/get/b.png"}}});
        QCOMPARE(posted.code, 200);
        const qint64 circleId = posted.data["circleId"].toInteger();
        const QString keyA = a->key(circleId);
        const QString keyB = b->key(circleId);

        // A opens the feed: the new moment is first, with its pictures, and is cached.
        a->feed().initMomentList();
        QTRY_VERIFY_WITH_TIMEOUT(a->feed().moment(keyA), 20000);
        QCOMPARE(a->feed().moments()->moments().first()->circleKey, keyA);
        QCOMPARE(a->feed().moment(keyA)->fileList.size(), 2);
        QCOMPARE(a->feed().moment(keyA)->userName, b->me.userName);
        QAbstractItemModelTester tester(a->feed().moments(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(a->feed().moments(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(a->feed().moments(), &QAbstractItemModel::rowsRemoved);

        // A likes it: the server's list comes back into the entry.
        a->actions().clickThumb(keyA);
        QTRY_VERIFY_WITH_TIMEOUT(a->feed().moment(keyA)->isPraise, 20000);
        QCOMPARE(a->feed().moment(keyA)->praise.size(), 1);
        // A comments: it shows when the server pushes it back.
        a->actions().setContent(QStringLiteral("A 的评论"));
        a->actions().handleComment(keyA, -1);
        QTRY_COMPARE_WITH_TIMEOUT(a->feed().moment(keyA)->comment.size(), 1, 20000);
        QCOMPARE(a->feed().moment(keyA)->comment.first()->commentUserId, a->me.id);

        // B sees A's like and comment in the own feed, likes and answers A's comment.
        b->feed().initMomentList();
        QTRY_VERIFY_WITH_TIMEOUT(b->feed().moment(keyB) && b->feed().moment(keyB)->comment.size() == 1, 20000);
        QCOMPARE(b->feed().moment(keyB)->praise.first()->userId, a->me.id);
        b->actions().clickThumb(keyB);
        QTRY_VERIFY_WITH_TIMEOUT(b->feed().moment(keyB)->isPraise, 20000);
        b->actions().setContent(QStringLiteral("B 的回复"));
        b->actions().handleComment(keyB, b->feed().moment(keyB)->comment.first()->commentId);

        // Both reach A's open feed by push, in place: A still likes it, B's like is added,
        // B's answer names A.
        QTRY_COMPARE_WITH_TIMEOUT(a->feed().moment(keyA)->praise.size(), 2, 20000);
        QVERIFY(a->feed().moment(keyA)->isPraise);
        QTRY_COMPARE_WITH_TIMEOUT(a->feed().moment(keyA)->comment.size(), 2, 20000);
        const auto answer = a->feed().moment(keyA)->comment.last();
        QCOMPARE(answer->commentUserId, b->me.id);
        QCOMPARE(answer->replyUserId, a->me.id);
        QCOMPARE(answer->replyUserName, a->me.userName);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 0);
        // The cache holds what the feed shows, for the next opening.
        const auto cached = a->app->cache()->boxes().moment->get(keyA).toRecord();
        QVERIFY(cached);
        QCOMPARE(std::dynamic_pointer_cast<const store::MomentModel>(cached)->comment.size(), 2);
    }

    // 150 moments of a friend, published faster than the server's clock moves on in its
    // times: the feed pages on to the end, each page appended once, in the server's order.
    void feedPagesOnThroughTiedTimes()
    {
        for (int i = 0; i < 150; ++i)
            QCOMPARE(client
                         ->post(QStringLiteral("/corvale/admin/moment"),
                                {{"userId", b->me.id}, {"content", QStringLiteral("第 %1 条").arg(i)}})
                         .code,
                     200);
        // The server's whole feed, in its order.
        QStringList expected;
        for (int page = 1;; ++page) {
            const auto r = client->post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList"),
                                        {{"pageNum", page}}, a->token);
            const QJsonArray list = r.data["listImFriendCircle"].toArray();
            for (const QJsonValue &m : list)
                expected.append(a->key(m["circleId"].toInteger()));
            if (list.size() < 10)
                break;
        }
        QVERIFY(expected.size() >= 150);

        auto &feed = a->feed();
        feed.initMomentList();
        QTRY_VERIFY_WITH_TIMEOUT(!feed.loading() && feed.pageNum() == 2, 20000);
        int shown = feed.moments()->rowCount();
        while (!feed.noMoreData()) {
            test::await(feed.loadMoreMoments());
            QTRY_VERIFY_WITH_TIMEOUT(!feed.loading(), 20000);
            QVERIFY2(feed.moments()->rowCount() > shown || feed.noMoreData(), "a page added nothing");
            shown = feed.moments()->rowCount();
        }
        QStringList keys;
        for (const auto &m : feed.moments()->moments())
            keys.append(m->circleKey);
        QCOMPARE(keys, expected);
    }
};

QTEST_MAIN(E2eMomentsTest)
#include "tst_e2e_moments.moc"

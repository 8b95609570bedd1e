// The account end to end against the devserver, headless, in one run of the client core:
// a demo user signs in, receives an admin notice and a bulletin (listed, the bulletin's
// details fetched), signs out, and a second demo user signs in on the same models and finds
// nothing of the first (list, open chat, badge, notices, user, token); the second changes the
// password, is signed out, cannot sign in with the old one and can with the new one.
#include "ApiClient.h"
#include "Await.h"
#include "DevServerProcess.h"
#include "TestApp.h"

#include "account/LoginPageModel.h"
#include "account/NoticeDetailsPageModel.h"
#include "account/PersonalInfoPageModel.h"
#include "account/ProfilePageModel.h"
#include "account/SetLoginPWDPageModel.h"
#include "account/SystemNoticePageModel.h"
#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "core/CurrentUser.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

namespace {

const QString UserA = QStringLiteral("13800000001");
const QString UserB = QStringLiteral("13800000003");
const QString DemoPassword = QStringLiteral("quorix123");

} // namespace

class E2eAccountTest : public QObject
{
    Q_OBJECT

private:
    DevServerProcess server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<S> zh;
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app;

    LoginPageModel *login() { return app->registry().get<LoginPageModel>(); }

    bool signIn(const QString &mobile, const QString &password)
    {
        login()->setProperty("mobile", mobile);
        login()->setProperty("password", password);
        login()->loginFormValidate();
        if (!QTest::qWaitFor([this] { return !login()->submitBtnLoad(); }, 30000))
            return false;
        return app->navigator()->currentRoute() == QLatin1String("/");
    }

    // A toast within 2 s of the last one is not shown.
    static void waitForToastWindow() { QTest::qWait(2100); }

    void postNotice(int type, const QString &title, const QString &content, qint64 to)
    {
        const auto reply = client->post(
            "/corvale/admin/notice",
            {{"noticeType", type}, {"noticeTitle", title}, {"noticeContent", content}, {"userIds", QJsonArray{to}}});
        QCOMPARE(reply.code, 200);
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        auto *list = app->notices()->noticeList();
        for (int i = 0; i < list->rowCount(); ++i)
            titles.append(list->notice(i)->noticeTitle);
        return titles;
    }

    QSet<QString> titleSet()
    {
        const QStringList titles = shownTitles();
        return QSet<QString>(titles.begin(), titles.end());
    }
    static QSet<QString> seedNotices() { return {QStringLiteral("欢迎使用 Quorix"), QStringLiteral("系统维护公告")}; }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
        client = std::make_unique<ApiClient>(server.baseUrl());
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
        app = test::makeTestApp(QUrl(server.baseUrl()), QUrl(server.wsUrl()), dir.path());
        app->navigator()->push(QStringLiteral("/login"));
    }

    void cleanupTestCase() { app.reset(); }

    void noticesThenSignOutAndAnotherUser()
    {
        QVERIFY(signIn(UserA, DemoPassword));
        const qint64 a = app->currentUser()->id();
        QTRY_VERIFY_WITH_TIMEOUT(app->socket()->isOpen(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->msgs()->loading(), 30000);
        QVERIFY(app->msgs()->conversations()->rowCount() > 0);

        // A notice while the conversation list is shown: stored, counted on the notice row,
        // listed once the notice pane opens.
        postNotice(1, QStringLiteral("给张伟的通知"), QStringLiteral("只有张伟能看到"), a);
        QTRY_VERIFY_WITH_TIMEOUT(app->cache()->getMessage(QStringLiteral("SystemNotice")), 30000);
        QVERIFY(shownTitles().isEmpty());
        test::await(app->msgs()->goChat(app->cache()->getMessage(QStringLiteral("SystemNotice"))));
        QCOMPARE(app->layout()->menuKey(), QStringLiteral("notice"));
        QCOMPARE(app->layout()->chatTitle(), QStringLiteral("公告通知"));
        app->notices()->getNoticeList();
        // The demo's two notices to everyone were kept for A while away and came with the
        // first connection; A's own is the newest.
        QTRY_COMPARE_WITH_TIMEOUT(shownTitles().size(), 3, 30000);
        QCOMPARE(shownTitles().first(), QStringLiteral("给张伟的通知"));
        QSet<QString> older = titleSet();
        older.remove(QStringLiteral("给张伟的通知"));
        QCOMPARE(older, seedNotices());

        // A bulletin while the pane is open: first in the list at once, its text on demand.
        postNotice(2, QStringLiteral("维护公告"),
                   QStringLiteral("<p>今晚 <b>23:00</b> 维护<img src=\"http://x/y.png\"></p>"), a);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitles().value(0), QStringLiteral("维护公告"), 30000);
        QCOMPARE(app->notices()->noticeList()->notice(0)->noticeType, 2);
        QSignalSpy opened(app->notices(), &SystemNoticePageModel::detailsRequested);
        app->notices()->checkDetails(0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 30000);
        QCOMPARE(app->noticeDetails()->noticeTitle(), QStringLiteral("维护公告"));
        QCOMPARE(app->noticeDetails()->noticeContent(), QStringLiteral("<p>今晚 <b>23:00</b> 维护</p>"));
        QVERIFY(!app->noticeDetails()->createTime().isEmpty());
        // A notification does not open.
        app->notices()->checkDetails(1);
        QTest::qWait(200);
        QCOMPARE(opened.size(), 1);

        // A chat open, then sign-out.
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuMsg);
        const auto rows = app->cache()->getUserMsgList();
        QString chatOfA;
        for (const auto &row : rows)
            if (row->groupType != 3)
                chatOfA = row->groupId;
        QVERIFY(!chatOfA.isEmpty());
        test::await(app->chat()->updateChatGroupId(chatOfA));
        app->chat()->getChatMsgList();
        app->personalInfo()->initUserName();
        QCOMPARE(app->personalInfo()->nameInput(), QStringLiteral("张伟"));

        const QString tokenA = app->api()->token().value_or(QString());
        test::await(app->profile()->useLogout());
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/login"));
        QVERIFY(!app->socket()->isConnected());
        QVERIFY(!app->api()->token());
        QTRY_VERIFY(!test::await(app->storage()->getItem(StorageService::TokenKey)));
        // The server forgot the session too.
        QCOMPARE(client->post("/corvale/imUser/getUserAccountInfo", {}, tokenA).code, 401);

        // The second user on the same models.
        QVERIFY(signIn(UserB, DemoPassword));
        const qint64 b = app->currentUser()->id();
        QVERIFY(b != a);
        QTRY_VERIFY_WITH_TIMEOUT(!app->msgs()->loading(), 30000);
        QCOMPARE(app->userInfo()->user()->mobile, UserB);
        QCOMPARE(app->chat()->chatGroupId(), QString());
        QCOMPARE(app->chat()->messages()->rowCount(), 0);
        QCOMPARE(app->layout()->chatTitle(), QString());
        QCOMPARE(app->personalInfo()->nameInput(), QString());
        QVERIFY(!app->noticeDetails()->hasDetails());
        QVERIFY(shownTitles().isEmpty());
        // A's notices are A's: B has only the demo's notices to everyone.
        QTRY_COMPARE_WITH_TIMEOUT((app->notices()->getNoticeList(), titleSet()), seedNotices(), 30000);
        // Every row shown is B's and is one of B's conversations on the server.
        QSet<QString> groupsOfB;
        const QString tokenB = app->api()->token().value_or(QString());
        for (const QJsonValue &g :
             client->post("/corvale/imChatGroup/getMyChatGroupList", {{"pageNumber", 1}, {"pageSize", 500}}, tokenB)
                 .data.toArray())
            groupsOfB.insert(g["imGroup"]["groupId"].toString());
        auto *list = app->msgs()->conversations();
        int unread = 0;
        for (int i = 0; i < list->rowCount(); ++i) {
            QCOMPARE(list->row(i)->ownerId, b);
            unread += list->row(i)->isMuted ? 0 : list->row(i)->unReadNum.toInt();
            if (list->row(i)->groupId == QLatin1String("SystemNotice"))
                continue; // B's notices (the demo's), a row of this client only
            QVERIFY2(groupsOfB.contains(list->row(i)->groupId), qPrintable(list->row(i)->groupName));
        }
        QCOMPARE(app->home()->messageBadge(), unread);
        QVERIFY(!groupsOfB.contains(QStringLiteral("SystemNotice")));
    }

    void changedPasswordSignsInWithTheNewOneOnly()
    {
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/"));
        auto *pwd = app->password();
        waitForToastWindow();
        // A wrong old password: refused by the server, still signed in.
        pwd->setProperty("oldPWDInput", "wrongpass1");
        pwd->setProperty("newPWDInput", "newpass123");
        pwd->setProperty("confirmPWDInput", "newpass123");
        test::await(pwd->updateUserPassword());
        QCOMPARE(app->toast()->text(), QStringLiteral("旧密码错误"));
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/"));

        pwd->setProperty("oldPWDInput", DemoPassword);
        test::await(pwd->updateUserPassword());
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/login"));
        QVERIFY(!app->userInfo()->isLoaded());

        waitForToastWindow();
        QVERIFY(!signIn(UserB, DemoPassword));
        QCOMPARE(app->toast()->text(), QStringLiteral("手机号或密码错误"));
        QVERIFY(signIn(UserB, QStringLiteral("newpass123")));
        QCOMPARE(app->userInfo()->user()->mobile, UserB);
    }
};

QTEST_GUILESS_MAIN(E2eAccountTest)
#include "tst_e2e_account.moc"

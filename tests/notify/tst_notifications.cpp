// Desktop notifications over a private D-Bus session with a stand-in notification server:
// what the Notify call carries, a click that opens the conversation in the real chat models
// (chat switched, unread cleared, messages loaded, menu and title set), payloads that cannot
// be read, refused and closed notifications, notifications of an ended session, and the choice of facility when the
// desktop has no notification service; the route following the service as it appears, goes
// away or breaks; the "标为已读" action and answers typed into a notification.
#include "KeyringFixture.h"
#include "StandInNotificationServer.h"

#include "../chat/ChatFixture.h"
#include "../realtime/LogCapture.h"

#include "RecordingWindowHost.h"

#include "core/NotificationBanner.h"
#include "core/WindowUtils.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "notify/DroppingNotificationSink.h"
#include "notify/LocalNotificationService.h"
#include "platform/FreedesktopNotificationSink.h"
#include "platform/SystemNotificationSink.h"
#include "platform/TrayNotificationSink.h"

#include <QSystemTrayIcon>

using namespace quorix;
using namespace quorix::test;

namespace {

const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");

// The models as the program wires them, with the service in front of them on the process's
// (private) session bus.
struct NotifyFixture
{
    ChatFixture chatParts;
    MainLayoutPageModel &layout = chatParts.layout;
    RecordingWindowHost host;
    // sessionBus() connects on first use and keeps that connection, so a fixture may be built only
    // after initTestCase() has started the private bus. The pointer is kept so that freedesktop()
    // can ask which sink was chosen.
    SystemNotificationSink *sink = new SystemNotificationSink(QDBusConnection::sessionBus(), nullptr);
    LocalNotificationService &service = sinkInstalled();

    LocalNotificationService &sinkInstalled()
    {
        chatParts.app->setNotificationSink(sink);
        return *chatParts.app->notifications();
    }

    NotifyFixture()
    {
        // The background refresh of the group is refused, so only the click clears unread.
        chatParts.backend.onJson(GroupInfo, QJsonObject{{"code", 500}, {"message", "later"}});
        chatParts.app->window()->setHost(&host);
        await(service.init());
    }

    // Returns null if another kind of sink was chosen.
    FreedesktopNotificationSink *freedesktop() const
    {
        return qobject_cast<FreedesktopNotificationSink *>(sink->chosen());
    }
};

} // namespace

class NotificationsTest : public QObject
{
    Q_OBJECT

private:
    KeyringFixture bus;
    StandInNotificationServer server;

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(bus.start(false, &why), qPrintable(why));
        // The bus must be running first, because its address is needed here. The connection name
        // keeps the server apart from the sessionBus() connection that the sinks use.
        QVERIFY(server.registerOn(QDBusConnection::connectToBus(bus.busAddress(), QStringLiteral("stand-in"))));
    }

    void init()
    {
        server.calls.clear();
        server.closed.clear();
        server.refuse = false;
        server.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
    }

    void notifyCarriesTitleBodyAndDefaultAction()
    {
        NotifyFixture f;
        QVERIFY(f.freedesktop());
        const QVariantMap payload{
            {"groupId", "g1"}, {"groupType", 1}, {"groupName", "Team"}, {"memberCounts", 5}, {"userName", "bob"}};
        f.service.showNotification(QStringLiteral("bob: 晚上见"), payload, QStringLiteral("Team【群组】"));

        QTRY_COMPARE(server.calls.size(), 1);
        const StandInNotificationServer::Call call = server.calls.first();
        QCOMPARE(call.appName, QStringLiteral("Quorix"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QString());
        QCOMPARE(call.summary, QStringLiteral("Team【群组】"));
        QCOMPARE(call.body, QStringLiteral("bob: 晚上见"));
        // No field to answer in: this server has no "inline-reply".
        QCOMPARE(call.actions, (QStringList{"default", "打开", "mark-read", "标为已读"}));
        QCOMPARE(StandInNotificationServer::text(call.hints.value("desktop-entry")), LocalNotificationService::AppId);
        QCOMPARE(call.expireTimeout, -1);
        QTRY_COMPARE(f.freedesktop()->shownIds(), QList<uint>{call.id});
    }

    // A message's text is not markup: a server that reads markup gets it escaped.
    void bodiesAreEscapedForAServerThatReadsMarkup_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        // Both rows show the same message. Only body-markup in the capabilities decides whether it
        // arrives unchanged or with its angle brackets, quotes and ampersand escaped.
        QTest::newRow("plain server") << QStringList{"body", "actions"} << "<img src=\"http://x/p.png\"> & <b>hi</b>";
        QTest::newRow("markup server") << QStringList{"body", "body-markup", "actions"}
                                       << "&lt;img src=&quot;http://x/p.png&quot;&gt; &amp; &lt;b&gt;hi&lt;/b&gt;";
    }

    void bodiesAreEscapedForAServerThatReadsMarkup()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        server.capabilities = capabilities;
        NotifyFixture f;
        f.service.showNotification(QStringLiteral("<img src=\"http://x/p.png\"> & <b>hi</b>"), {{"groupId", "g1"}},
                                   QStringLiteral("t"));
        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.first().body, body);
    }

    void clickOpensTheConversation_data()
    {
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<int>("groupType");
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<int>("memberCounts");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("title");
        // A cached conversation opens under its own title, as when its row is clicked; the
        // payload's title names one that is not cached.
        QTest::addColumn<bool>("cached");
        QTest::newRow("group of 5") << "g5" << 1 << "Team" << 5 << "bob"
                                    << "Team(5)" << true;
        QTest::newRow("one-to-one") << "p9" << 0 << "alice" << 2 << "bob"
                                    << "alice" << true;
        QTest::newRow("group not cached") << "g6" << 1 << "Team" << 5 << "bob"
                                          << "Team【5】" << false;
        QTest::newRow("one-to-one not cached") << "p8" << 0 << "alice" << 2 << "bob"
                                               << "bob" << false;
    }

    void clickOpensTheConversation()
    {
        QFETCH(QString, groupId);
        QFETCH(int, groupType);
        QFETCH(QString, groupName);
        QFETCH(int, memberCounts);
        QFETCH(QString, userName);
        QFETCH(QString, title);
        QFETCH(bool, cached);
        NotifyFixture f;
        ChatFixture &c = f.chatParts;
        if (cached) {
            c.store.updateChatMsg(*c.message("100", groupId, 9, 1'765'000'000'000));
            c.store.updateMsg(
                *c.row(groupId, groupName, 1'765'000'000'000, "3", false, false, groupType, memberCounts));
        }
        c.store.updateMsg(*c.row("other", "Other", 1'764'000'000'000));
        // The user is elsewhere, in another conversation.
        f.layout.updateMenuKey(MainLayoutPageModel::MenuContacts);
        f.layout.updateChatTitle(QStringLiteral("Other"));
        await(c.chat.updateChatGroupId("other"));

        const QVariantMap payload{{"groupId", groupId},
                                  {"groupType", groupType},
                                  {"groupName", groupName},
                                  {"memberCounts", memberCounts},
                                  {"userName", userName}};
        f.service.showNotification(QStringLiteral("hello"), payload, QStringLiteral("ignored"));
        QTRY_COMPARE(server.calls.size(), 1);
        const uint id = server.calls.first().id;
        QTRY_COMPARE(f.freedesktop()->shownIds(), QList<uint>{id});
        server.click(id);

        QTRY_COMPARE(f.layout.chatTitle(), title);
        QCOMPARE(f.layout.menuKey(), QStringLiteral("msg"));
        // The window, perhaps hidden to the tray, comes up with it.
        QCOMPARE(f.host.calls, QStringList{"show"});
        QCOMPARE(c.chat.chatGroupId(), groupId);
        QCOMPARE(c.chat.messages()->rowCount(), cached ? 1 : 0);
        if (cached) {
            QCOMPARE(c.store.getMessage(groupId)->unReadNum, QStringLiteral("0"));
            // The list takes the cache's row changes once per pass of the event loop, and the
            // badge follows the list: it may come a pass after the title.
            QTRY_VERIFY(!c.badges.isEmpty() && c.badges.last() == 0);
        }
    }

    void onlyOurDefaultActionOpens()
    {
        NotifyFixture f;
        ChatFixture &c = f.chatParts;
        c.store.updateMsg(*c.row("g1", "Team", 1'765'000'000'000, "2"));
        f.service.showNotification(QStringLiteral("hi"), {{"groupId", "g1"}, {"groupType", 1}}, QStringLiteral("t"));
        QTRY_COMPARE(server.calls.size(), 1);
        const uint id = server.calls.first().id;
        QTRY_COMPARE(f.freedesktop()->shownIds(), QList<uint>{id});

        // The id is right but the action is not "default", so the conversation must stay closed.
        server.click(id, QStringLiteral("reply"));
        server.click(id + 1000); // another program's notification
        server.close(id);
        // D-Bus keeps the order of signals from one sender, so once the close has taken effect,
        // the two clicks sent before it have been delivered as well.
        QTRY_VERIFY(f.freedesktop()->shownIds().isEmpty());
        server.click(id); // a click on a closed one finds nothing
        // Nothing is expected to happen, so there is no change to wait for; the fixed pause gives
        // the last click time to arrive before the state is checked.
        QTest::qWait(50);
        QCOMPARE(c.chat.chatGroupId(), QString());
        QCOMPARE(f.layout.chatTitle(), QString());
        QCOMPARE(c.store.getMessage("g1")->unReadNum, QStringLiteral("2"));
    }

    void unreadablePayloadChangesNothing_data()
    {
        QTest::addColumn<QString>("payload");
        // The rows fail at different stages: text that does not parse, valid JSON that is not an
        // object, an object without groupId, and a groupId that is the number 17.
        QTest::newRow("not JSON") << "{groupId: g1";
        QTest::newRow("an array") << R"(["g1"])";
        QTest::newRow("no groupId") << R"({"groupType":1,"groupName":"Team","memberCounts":5})";
        QTest::newRow("groupId not text") << R"({"groupId":17})";
    }

    void unreadablePayloadChangesNothing()
    {
        QFETCH(QString, payload);
        NotifyFixture f;
        ChatFixture &c = f.chatParts;
        c.store.updateMsg(*c.row("g1", "Team", 1'765'000'000'000, "2"));
        f.layout.updateMenuKey(MainLayoutPageModel::MenuContacts);
        LogCapture log("quorix.notify");

        // Passed in directly as text, because showNotification() takes a map and could not produce
        // a payload such as broken JSON.
        f.service.handleNotificationClick(payload);
        QTest::qWait(20);
        QCOMPARE(log.count(QStringLiteral("❌ 解析通知 payload 失败: ")), 1);
        // Still the contacts page set above, so a bad payload is rejected before the menu is
        // switched.
        QCOMPARE(f.layout.menuKey(), QStringLiteral("contacts"));
        QCOMPARE(f.layout.chatTitle(), QString());
        QCOMPARE(c.chat.chatGroupId(), QString());
        QCOMPARE(c.store.getMessage("g1")->unReadNum, QStringLiteral("2"));
        QVERIFY(c.toasts.isEmpty());
    }

    // Two users on one computer: A's notifications are taken back when A's session ends (one
    // still on its way too), and a click on one that stays on screen opens nothing, neither on
    // the sign-in screen nor once B has signed in; B's own open B's conversation.
    void aSessionEndsWithItsNotifications()
    {
        NotifyFixture f;
        ChatFixture &c = f.chatParts;
        QVERIFY(f.freedesktop());
        c.store.updateMsg(*c.row("gA", "A's group", 1'765'000'000'000, "2"));
        f.service.showNotification(QStringLiteral("a1"), {{"groupId", "gA"}, {"groupType", 1}}, QStringLiteral("A"));
        f.service.showNotification(QStringLiteral("a2"), {{"groupId", "gA"}, {"groupType", 1}}, QStringLiteral("A"));
        QTRY_COMPARE(f.freedesktop()->shownIds().size(), 2);
        // The third is on its way when the session ends.
        f.service.showNotification(QStringLiteral("a3"), {{"groupId", "gA"}, {"groupType", 1}}, QStringLiteral("A"));
        const QString payloadOfA = R"({"groupId":"gA","groupType":1,"session":1})";

        c.app->endSession();
        QTRY_COMPARE(server.calls.size(), 3);
        QTRY_COMPARE(server.closed.size(), 3);
        QList<uint> closed = server.closed;
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, (QList<uint>{server.calls[0].id, server.calls[1].id, server.calls[2].id}));
        QVERIFY(f.freedesktop()->shownIds().isEmpty());

        // On the sign-in screen: the server still shows one and the user clicks it.
        LogCapture log("quorix.notify");
        server.click(server.calls[0].id);
        f.service.handleNotificationClick(payloadOfA); // as a balloon's click would report it
        QTest::qWait(20);
        QCOMPARE(c.chat.chatGroupId(), QString());
        QCOMPARE(log.count(QStringLiteral("⚠️ 通知属于已结束的会话，点击不处理")), 1);

        // B signs in: A's notifications still open nothing; B's open B's conversation.
        c.signIn(
            SessionUser{8, QStringLiteral("bob"), QStringLiteral("Bob"), QString(), QStringLiteral("13800000002")});
        f.service.handleNotificationClick(payloadOfA);
        server.click(server.calls[1].id);
        QTest::qWait(20);
        QCOMPARE(c.chat.chatGroupId(), QString());
        f.service.showNotification(QStringLiteral("b"), {{"groupId", "gB"}, {"groupType", 1}, {"groupName", "B's"}},
                                   QStringLiteral("B"));
        QTRY_COMPARE(server.calls.size(), 4);
        QTRY_COMPARE(f.freedesktop()->shownIds(), QList<uint>{server.calls[3].id});
        server.click(server.calls[3].id);
        QTRY_COMPARE(c.chat.chatGroupId(), QStringLiteral("gB"));
    }

    void refusedNotificationIsLoggedAndLost()
    {
        NotifyFixture f;
        LogCapture log("quorix.notify");
        server.refuse = true;
        f.service.showNotification(QStringLiteral("hi"), {{"groupId", "g1"}}, QStringLiteral("t"));
        // Once the failure is logged the refusal has been handled, so the two checks below need no
        // wait. The server refuses before it records, which leaves calls empty.
        QTRY_VERIFY(log.contains(QStringLiteral("❌ 通知显示失败")));
        QVERIFY(f.freedesktop()->shownIds().isEmpty());
        QVERIFY(server.calls.isEmpty());
    }

    void facilityChosenByWhatTheDesktopHas()
    {
        QSystemTrayIcon tray;
        NotificationBanner banner(nullptr);
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QCOMPARE(await(chooseNotificationRoute(bus, &tray, &banner)), NotificationRoute::Freedesktop);
        QVERIFY(server.releaseName());
        const NotificationRoute withTray = await(chooseNotificationRoute(bus, &tray, &banner));
        const NotificationRoute withBanner = await(chooseNotificationRoute(bus, nullptr, &banner));
        const NotificationRoute without = await(chooseNotificationRoute(bus, nullptr, nullptr));
        QVERIFY(server.takeName());
        QCOMPARE(withTray, NotificationRoute::Tray);
        QCOMPARE(withBanner, NotificationRoute::Banner);
        QCOMPARE(without, NotificationRoute::None);

        // A balloon click belongs to the last balloon shown.
        TrayNotificationSink balloons(&tray);
        QSignalSpy clicked(&balloons, &NotificationSink::clicked);
        balloons.show(1, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(R"({"groupId":"g1"})"));
        balloons.show(2, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(R"({"groupId":"g2"})"));
        emit tray.messageClicked();
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toString(), QStringLiteral(R"({"groupId":"g2"})"));
        // Withdrawn (the session ended): the balloon still on screen reports nothing.
        balloons.withdrawAll();
        emit tray.messageClicked();
        QCOMPARE(clicked.size(), 1);
    }

    // The route is chosen again each time the service appears or goes away, and each change
    // is said once in the log.
    void routeFollowsTheServiceAsItComesAndGoes_data()
    {
        QTest::addColumn<bool>("withTray");
        QTest::addColumn<bool>("withBanner");
        QTest::addColumn<NotificationRoute>("fallback");
        QTest::newRow("tray") << true << true << NotificationRoute::Tray;
        QTest::newRow("no tray: the window's banner") << false << true << NotificationRoute::Banner;
        QTest::newRow("neither") << false << false << NotificationRoute::None;
    }

    void routeFollowsTheServiceAsItComesAndGoes()
    {
        QFETCH(bool, withTray);
        QFETCH(bool, withBanner);
        QFETCH(NotificationRoute, fallback);
        QSystemTrayIcon tray;
        NotificationBanner banner(nullptr);
        LogCapture log("quorix.notify");
        const auto nameBack = qScopeGuard([this] { server.takeName(); });
        SystemNotificationSink sink(QDBusConnection::sessionBus(), withTray ? &tray : nullptr,
                                    withBanner ? &banner : nullptr);
        await(sink.init({LocalNotificationService::AppName, LocalNotificationService::AppId, QString()}));
        QCOMPARE(sink.route(), NotificationRoute::Freedesktop);

        QVERIFY(server.releaseName());
        QTRY_COMPARE(sink.route(), fallback);
        sink.show(1, QStringLiteral("Team"), QStringLiteral("bob: hi"), QStringLiteral(R"({"groupId":"g1"})"));
        QCOMPARE(banner.isVisible(), fallback == NotificationRoute::Banner);
        if (fallback == NotificationRoute::None)
            QCOMPARE(log.count(QStringLiteral("没有可用的通知途径")), 1);
        QVERIFY(server.calls.isEmpty());

        // A service started later is used.
        QVERIFY(server.takeName());
        QTRY_COMPARE(sink.route(), NotificationRoute::Freedesktop);
        sink.show(2, QStringLiteral("Team"), QStringLiteral("bob: again"), QStringLiteral(R"({"groupId":"g1"})"));
        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.first().body, QStringLiteral("bob: again"));

        QCOMPARE(log.count(QStringLiteral("通知途径: ") + SystemNotificationSink::routeName(fallback)), 1);
        QCOMPARE(log.count(QStringLiteral("通知途径: 桌面通知服务")), 2);
    }

    // A service whose name is on the bus but that no longer answers: the notification it lost
    // goes to the next route as it was (not escaped for the server's markup), and the route
    // stays there until a service owns the name anew.
    void aBrokenServiceHandsItsNotificationOn()
    {
        server.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
        NotificationBanner banner(nullptr);
        LogCapture log("quorix.notify");
        SystemNotificationSink sink(QDBusConnection::sessionBus(), nullptr, &banner);
        await(sink.init({LocalNotificationService::AppName, LocalNotificationService::AppId, QString()}));
        QCOMPARE(sink.route(), NotificationRoute::Freedesktop);
        QSignalSpy clicked(&sink, &NotificationSink::clicked);

        server.withdrawObject();
        const auto restored = qScopeGuard([this] {
            server.restoreObject();
            server.takeName();
        });
        sink.show(1, QStringLiteral("Team"), QStringLiteral("bob: <b>1 & 2</b>"),
                  QStringLiteral(R"({"groupId":"g1"})"));
        sink.show(2, QStringLiteral("Team"), QStringLiteral("bob: second"), QStringLiteral(R"({"groupId":"g2"})"));
        QTRY_COMPARE(banner.body(), QStringLiteral("bob: second"));
        QCOMPARE(sink.route(), NotificationRoute::Banner);
        QCOMPARE(log.count(QStringLiteral("通知途径: 窗口内横幅")), 1);
        sink.show(3, QStringLiteral("Team"), QStringLiteral("bob: <b>1 & 2</b>"),
                  QStringLiteral(R"({"groupId":"g3"})"));
        QCOMPARE(banner.title(), QStringLiteral("Team"));
        QCOMPARE(banner.body(), QStringLiteral("bob: <b>1 & 2</b>"));

        // Opening the banner reports its payload once and takes it away.
        banner.open();
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toString(), QStringLiteral(R"({"groupId":"g3"})"));
        QVERIFY(!banner.isVisible());
        banner.open();
        QCOMPARE(clicked.size(), 1);

        // The server restarts: a new owner of the name.
        QVERIFY(server.restoreObject());
        QVERIFY(server.releaseName());
        QVERIFY(server.takeName());
        QTRY_COMPARE(sink.route(), NotificationRoute::Freedesktop);
        sink.show(4, QStringLiteral("Team"), QStringLiteral("back"), QStringLiteral(R"({"groupId":"g1"})"));
        QTRY_COMPARE(server.calls.size(), 1);
        QVERIFY(!banner.isVisible());
    }

    // "标为已读" marks the conversation read without opening it; an answer typed into the
    // notification is sent into its conversation, the input box left as it was.
    void markReadAndAnswerFromTheNotification()
    {
        server.capabilities = {QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("inline-reply")};
        NotifyFixture f;
        ChatFixture &c = f.chatParts;
        QVERIFY(c.openSocket());
        c.store.updateMsg(*c.row("g1", "Team", 1'765'000'000'000, "3"));
        c.chat.setInputText(QStringLiteral("half a thought"));
        f.service.showNotification(QStringLiteral("bob: 几点到?"), {{"groupId", "g1"}, {"groupType", 1}},
                                   QStringLiteral("Team"));
        QTRY_COMPARE(server.calls.size(), 1);
        const StandInNotificationServer::Call call = server.calls.first();
        QCOMPARE(call.actions, (QStringList{"default", "打开", "mark-read", "标为已读", "inline-reply", "回复"}));
        QTRY_COMPARE(f.freedesktop()->shownIds(), QList<uint>{call.id});

        c.backend.clearRequests();
        server.click(call.id, QStringLiteral("mark-read"));
        QTRY_COMPARE(c.store.getMessage("g1")->unReadNum, QStringLiteral("0"));
        QTRY_COMPARE(c.backend.count(GroupInfo), 1);
        QCOMPARE(c.backend.requests(GroupInfo).first().json().value("chatGroupId").toString(), QStringLiteral("g1"));
        QCOMPARE(c.chat.chatGroupId(), QString());
        QVERIFY(f.host.calls.isEmpty());

        server.reply(call.id, QStringLiteral("   "));
        server.reply(call.id, QStringLiteral("马上到"));
        QTRY_COMPARE_WITH_TIMEOUT(c.sentChatFrames().size(), 1, 20000);
        const QJsonObject sent = c.sentChatFrames().first();
        QCOMPARE(sent.value("chatGroupId").toString(), QStringLiteral("g1"));
        QCOMPARE(sent.value("content").toObject(), (QJsonObject{{"text", "马上到"}}));
        QCOMPARE(c.chat.inputText(), QStringLiteral("half a thought"));
        QCOMPARE(c.chat.chatGroupId(), QString());
    }

    // A call ringing out of sight: "接听" and "拒绝" in the notification act on that call; it
    // stays until taken back when the call stops ringing; one of an ended session does
    // nothing; its click brings the call's window up.
    void ringingCallFromTheNotification()
    {
        NotifyFixture f;
        QSignalSpy answered(&f.service, &LocalNotificationService::callAnswerRequested);
        QSignalSpy rejected(&f.service, &LocalNotificationService::callRejectRequested);
        QSignalSpy window(&f.service, &LocalNotificationService::callWindowRequested);
        f.service.notifyIncomingCall(QStringLiteral("call-1"), QStringLiteral("Bobby"), true);
        QTRY_COMPARE(server.calls.size(), 1);
        const StandInNotificationServer::Call call = server.calls.first();
        QCOMPARE(call.summary, QStringLiteral("Bobby"));
        QCOMPARE(call.body, QStringLiteral("邀请你视频通话"));
        QCOMPARE(call.actions, (QStringList{"default", "打开", "accept-call", "接听", "reject-call", "拒绝"}));
        QCOMPARE(call.hints.value("urgency").toInt(), 2);
        QTRY_COMPARE(f.freedesktop()->shownIds(), QList<uint>{call.id});

        server.click(call.id, QStringLiteral("accept-call"));
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first().first().toString(), QStringLiteral("call-1"));
        server.click(call.id, QStringLiteral("reject-call"));
        QTRY_COMPARE(rejected.size(), 1);
        server.click(call.id);
        QTRY_COMPARE(window.size(), 1);
        QCOMPARE(window.first().first().toString(), QStringLiteral("call-1"));

        f.service.withdrawCall(QStringLiteral("call-1"));
        QTRY_COMPARE(server.closed, QList<uint>{call.id});

        f.service.notifyIncomingCall(QStringLiteral("call-2"), QStringLiteral("Bobby"), false);
        QTRY_COMPARE(server.calls.size(), 2);
        QCOMPARE(server.calls.last().actions.mid(2), (QStringList{"accept-call", "接听", "reject-call", "拒绝"}));
        QTRY_COMPARE(f.freedesktop()->shownIds().size(), 1);
        const QString stale = QStringLiteral("{\"call\":\"call-2\",\"session\":1}");
        f.service.endSession();
        emit f.sink->callAnswerRequested(stale);
        QCOMPARE(answered.size(), 1);
    }

    // A call that rang unanswered is told like a message of its chat; its click opens it.
    void missedCallOpensItsChat()
    {
        NotifyFixture f;
        QSignalSpy opened(&f.service, &LocalNotificationService::conversationRequested);
        f.service.notifyMissedCall(QStringLiteral("g9"), QStringLiteral("Bobby"), false);
        f.service.notifyMissedCall(QString(), QStringLiteral("stranger"), false);
        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.first().summary, QStringLiteral("Bobby"));
        QCOMPARE(server.calls.first().body, QStringLiteral("未接语音通话"));
        server.click(server.calls.first().id);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), QStringLiteral("g9"));
        QCOMPARE(opened.first().at(1).toString(), QStringLiteral("Bobby"));
    }
};

// QSystemTrayIcon belongs to Qt Widgets and needs a QApplication, so the variant without a GUI
// used by the storage tests would not do here.
QTEST_MAIN(NotificationsTest)
#include "tst_notifications.moc"

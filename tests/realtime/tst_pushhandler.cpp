// Push handling against a real cache in a temporary folder: every kind of push, what lands in
// the cache and the conversation row, what is announced (and the notification it makes), how
// what the user looks at decides read or unread, and frames that cannot be read.
#include "LogCapture.h"

#include "core/ChatFocus.h"
#include "core/CurrentUser.h"
#include "notify/LocalNotificationService.h"
#include "realtime/IncomingMessage.h"
#include "realtime/PushHandler.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using namespace quorix::store;

namespace {

// One call of show(), filled by position as body, payload, title. Body and title are both QString,
// so reordering the fields without the braces in show() would still compile and swap the two
// texts.
struct Notification
{
    QString body;
    QVariantMap payload;
    QString title;
};

// Stands where a real notification display would be: it keeps what show() is given, and init()
// finishes at once, so nothing is registered with the system.
class RecordingSink : public NotificationSink
{
public:
    QList<Notification> shown;
    QCoro::Task<void> init(NotificationRegistration) override { co_return; }
    void show(qint64, const QString &title, const QString &body, const QString &payload) override
    {
        // The payload arrives as JSON text and is parsed back, so tests can compare it key by key.
        // Text that does not parse gives an empty map, and the payload checks then fail on their
        // values.
        shown.append({body, QJsonDocument::fromJson(payload.toUtf8()).object().toVariantMap(), title});
    }
};

// The signed-in user. The store's id callback and the session both use it, and the expected keys
// such as "1001_7" spell it out, so a new value means changing those literals too.
constexpr qint64 Me = 7;

// A complete chat message as it stands inside a frame. Tests start from this valid object and then
// remove or replace single fields, so each case differs from a good message in one known way.
QJsonObject chatMessage(const QString &id, const QString &group, qint64 sender, qint64 groupType = 0,
                        qint64 contentType = 1, QJsonObject content = {{"text", "hello"}})
{
    // Several fields follow from the arguments. chatMessage("1001", "g1", 9) gives meFlag false,
    // userName "bob", groupName "alice" and memberCounts 2; with groupType 1 the last two become
    // "Team" and 5. In a one-to-one chat the group name differs from the sender's name, so a title
    // built from the wrong one is noticed.
    return QJsonObject{{"id", id},
                       {"chatGroupId", group},
                       {"userId", sender},
                       {"meFlag", sender == Me},
                       {"userName", sender == Me ? "alice" : "bob"},
                       {"userAvatar", "b.png"},
                       {"messageType", 1},
                       {"contentType", contentType},
                       {"content", content},
                       {"timestamp", qint64(1765000000000)},
                       {"platFrom", 1},
                       {"showTimeFlag", false},
                       {"groupName", groupType == 1 ? "Team" : "alice"},
                       {"groupType", groupType},
                       {"memberCounts", groupType == 1 ? 5 : 2},
                       {"groupAvatar", "g.png"},
                       {"mobile", qint64(13800000002)}};
}

// Wraps a message in the {"code", "message"} envelope that handleFrame() reads. It takes an
// object, so cases whose message is null or plain text write the frame out by hand.
QString frame(const QString &code, const QJsonObject &message)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", code}, {"message", message}}).toJson(QJsonDocument::Compact));
}

// A frame whose message is {"content": content}, as moment and notice pushes come.
QString contentFrame(const QString &code, const QJsonObject &content)
{
    QJsonObject message;
    message.insert("content", content);
    return frame(code, message);
}

// An object cut off after its first member: the code could be made out by eye, but the text as a
// whole does not parse.
QString notJson()
{
    return QStringLiteral(R"({"code":"Chatting",)");
}

} // namespace

// Each test feeds frames to handleFrame() and checks the results as soon as it returns, without
// waiting for an event loop. A frame can be followed in three places: the store, the lists filled
// from the signals of store and push, and the sink, which is reached through messageReceived and
// the notification service.
class PushHandlerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    // push is built on a plain pointer to this store, so the store has to be created before it and
    // destroyed after it.
    std::unique_ptr<LocalStoreManager> store;
    std::unique_ptr<PushHandler> push;
    std::unique_ptr<LocalNotificationService> notifications;
    // Created anew in init() and handed to the notification service; the test itself does not
    // delete it and reads it just while notifications is alive.
    RecordingSink *sink = nullptr;
    CurrentUser user;
    ChatFocus focus;
    // What the signals announced during the current test, in order of arrival. init() connects the
    // signals that fill these lists and the counter.
    QList<Shared<ChatMsgModel>> added;
    // One entry per groupStatusChanged, written as group and state: "g3:on" for true, "g3:off" for
    // false.
    QStringList statusCalls;
    QStringList reloads;
    int friendChecks = 0;
    QList<Shared<SystemNoticeModel>> notices;

    // The conversation list entry of a group; null when the group has none, which the tests for
    // dropped frames rely on.
    Shared<MsgListModel> row(const QString &group) { return store->getMessage(group); }
    // The user looks at the conversation list with this chat open.
    void openChat(const QString &group) { focus.update(true, false, group); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows do not
    // see one another's messages, unread counts or notifications.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // The callback gives the store the signed-in user's id as text, here "7". The store is
        // opened on the folder before the handler is built on it.
        store = std::make_unique<LocalStoreManager>([] { return QString::number(Me); });
        store->init(dir->path());
        user.set(SessionUser{Me, QStringLiteral("alice"), QStringLiteral("Alice"), {}, {}});
        // The starting point is the conversation list with no chat open, so a message from someone
        // else counts as unread unless the test changes the focus.
        focus.update(true, false, QString());
        push = std::make_unique<PushHandler>(store.get(), &user, &focus);
        sink = new RecordingSink;
        notifications = std::make_unique<LocalNotificationService>(sink);
        // This connection is the sole way to the sink in these tests. Without it the checks that
        // nothing was shown would pass for the wrong reason.
        connect(push.get(), &PushHandler::messageReceived, notifications.get(),
                &LocalNotificationService::notifyMessage);
        // The connections end when store and push are destroyed in cleanup(), so connecting again
        // for the next test does not record an announcement twice.
        connect(store.get(), &LocalStoreManager::messageAdded, this, [this](auto m) { added.append(m); });
        connect(store.get(), &LocalStoreManager::noticeSaved, this, [this](auto n) { notices.append(n); });
        connect(push.get(), &PushHandler::groupStatusChanged, this,
                [this](const QString &g, bool s) { statusCalls.append(g + (s ? ":on" : ":off")); });
        connect(push.get(), &PushHandler::groupMembersChanged, this, [this](const QString &g) { reloads.append(g); });
        connect(push.get(), &PushHandler::friendRelationChanged, this, [this] { ++friendChecks; });
        // The test object lives through the whole run while store, push and sink are new each
        // time. Entries left from an earlier test would break exact checks such as added.size()
        // being 1.
        added.clear();
        statusCalls.clear();
        reloads.clear();
        friendChecks = 0;
        notices.clear();
    }

    // Runs after a failed check as well. It takes things down in the reverse order of init(): the
    // users of the store go before the store, and the folder goes last because QTemporaryDir
    // deletes it on destruction.
    void cleanup()
    {
        notifications.reset();
        push.reset();
        store.reset();
        dir.reset();
    }

    // The stored key joins the message id and the signed-in user's id: "1001" and 7 give "1001_7".
    // userId in the cache is the owner of the copy, while the sender, 9, moves to sendMsgUserId.
    // The mobile number is sent as a number and kept as text.
    void chatFromAnotherUserIsStoredListedAndShown()
    {
        push->handleFrame(frame("Chatting", chatMessage("1001", "g1", 9)));
        const auto page = store->getChatMsgList("g1", 0);
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first()->msgKey, QStringLiteral("1001_7"));
        QCOMPARE(page.first()->userId, Me);
        QCOMPARE(page.first()->sendMsgUserId, 9);
        QCOMPARE(page.first()->mobile, QStringLiteral("13800000002"));
        QCOMPARE(row("g1")->lastMsgContent, QStringLiteral("hello"));
        QCOMPARE(row("g1")->lastMsgTime, 1765000000000);
        QCOMPARE(row("g1")->unReadNum, QStringLiteral("1"));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first()->msgKey, QStringLiteral("1001_7"));
    }

    // A one-to-one title is the sender's name and the body stands alone. A group title is the
    // group name with a suffix, and the body starts with the sender's name. An image has a fixed
    // label in place of its text.
    void notificationTexts_data()
    {
        QTest::addColumn<qint64>("groupType");
        QTest::addColumn<qint64>("contentType");
        QTest::addColumn<qint64>("sender");
        QTest::addColumn<QString>("title"); // empty: no notification
        QTest::addColumn<QString>("body");

        QTest::newRow("one-to-one text") << qint64(0) << qint64(1) << qint64(9) << "bob"
                                         << "hello";
        QTest::newRow("one-to-one image") << qint64(0) << qint64(2) << qint64(9) << "bob"
                                          << "[图片]";
        QTest::newRow("group text") << qint64(1) << qint64(1) << qint64(9) << "Team【群组】"
                                    << "bob: hello";
        QTest::newRow("group image") << qint64(1) << qint64(2) << qint64(9) << "Team【群组】"
                                     << "bob: [图片]";
        // The user's own message is still stored, but it is not counted as unread and not shown.
        QTest::newRow("own message") << qint64(1) << qint64(1) << Me << ""
                                     << "";
    }

    void notificationTexts()
    {
        QFETCH(qint64, groupType);
        QFETCH(qint64, contentType);
        QFETCH(qint64, sender);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const QJsonObject content =
            contentType == 2 ? QJsonObject{{"fullPath", "https://img/1.png"}} : QJsonObject{{"text", "hello"}};
        push->handleFrame(frame("Chatting", chatMessage("5", "g5", sender, groupType, contentType, content)));
        QCOMPARE(store->getChatMsgList("g5", 0).size(), 1);
        // An empty title marks a row that expects silence. It has to return here, since the checks
        // below call first() on the list of shown notifications, which must not be empty.
        if (title.isEmpty()) {
            QVERIFY(sink->shown.isEmpty());
            QCOMPARE(row("g5")->unReadNum, QStringLiteral("0"));
            return;
        }
        QCOMPARE(sink->shown.size(), 1);
        QCOMPARE(sink->shown.first().title, title);
        QCOMPARE(sink->shown.first().body, body);
        // The payload carries the fields that describe the conversation, so they are checked apart
        // from the visible texts.
        const QVariantMap payload = sink->shown.first().payload;
        QCOMPARE(payload.value("groupId").toString(), QStringLiteral("g5"));
        QCOMPARE(payload.value("groupType").toLongLong(), groupType);
        QCOMPARE(payload.value("userName").toString(), QStringLiteral("bob"));
        QCOMPARE(payload.value("memberCounts").toLongLong(), groupType == 1 ? 5 : 2);
        QCOMPARE(payload.value("groupName").toString(),
                 groupType == 1 ? QStringLiteral("Team") : QStringLiteral("alice"));
        // An image message also has to be found through the group's image list, not just among its
        // messages.
        if (contentType == 2)
            QCOMPARE(store->getChatMsgImgList("g5").size(), 1);
    }

    // The second frame repeats id 77 with another text. The stored message takes the new text,
    // "edited", while the unread count stays at 1 and no second notification appears.
    void duplicateIdIsStoredOnceCountedOnceAndNotifiedOnce()
    {
        push->handleFrame(frame("Chatting", chatMessage("77", "g1", 9)));
        push->handleFrame(frame("Chatting", chatMessage("77", "g1", 9, 0, 1, {{"text", "edited"}})));
        const auto page = store->getChatMsgList("g1", 0);
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first()->content.member(u"text").toString(), QStringLiteral("edited"));
        QCOMPARE(row("g1")->unReadNum, QStringLiteral("1"));
        QCOMPARE(sink->shown.size(), 1);
    }

    // A muted conversation still counts its messages, but raises no notification.
    void mutedConversationIsNotNotified()
    {
        // This first message arrives before the conversation is muted and accounts for the one
        // notification. The second, after changeMsgSet(), raises the unread count from 1 to 2 and
        // leaves the sink as it was.
        push->handleFrame(frame("Chatting", chatMessage("80", "g1", 9)));
        store->changeMsgSet("g1", true);
        push->handleFrame(frame("Chatting", chatMessage("81", "g1", 9)));
        QCOMPARE(row("g1")->unReadNum, QStringLiteral("2"));
        QCOMPARE(sink->shown.size(), 1);
    }

    // A LaunchGroup frame is stored like a Chatting one, and its messageType of 0 is kept as sent.
    void launchGroupSharesThePipeline()
    {
        auto message = chatMessage("9", "g9", 9, 1);
        message["messageType"] = 0;
        push->handleFrame(frame("LaunchGroup", message));
        QCOMPARE(store->getChatMsgList("g9", 0).size(), 1);
        QCOMPARE(store->getChatMsgList("g9", 0).first()->messageType, 0);
    }

    // The frame carries the user's own text with messageType 1. What is stored has messageType 0,
    // friendCheckText() in place of "are you there", and the code "440" inside the content. It is
    // announced as an added message but raises no notification.
    void friendCheckRefusalBecomesASystemLine()
    {
        push->handleFrame(frame("440", chatMessage("440001", "g2", Me, 0, 1, {{"text", "are you there"}})));
        const auto page = store->getChatMsgList("g2", 0);
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first()->messageType, 0);
        QCOMPARE(page.first()->content.member(u"text").toString(), PushHandler::friendCheckText());
        QCOMPARE(page.first()->content.member(u"code").toString(), QStringLiteral("440"));
        QCOMPARE(added.size(), 1);
        QVERIFY(sink->shown.isEmpty());
    }

    // Each row gives the content of one message and the exact calls expected from three signals:
    // status, members and closed. An empty list means that signal must stay silent.
    void groupStatusAndMembershipAreAnnounced_data()
    {
        QTest::addColumn<QJsonObject>("content");
        QTest::addColumn<QStringList>("status");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("closed");
        QTest::newRow("sending restricted") << QJsonObject{{"text", "locked"}, {"chatGroupStatus", true}}
                                            << QStringList{"g3:on"} << QStringList{} << QStringList{};
        QTest::newRow("sending opened") << QJsonObject{{"text", "open"}, {"chatGroupStatus", false}}
                                        << QStringList{"g3:off"} << QStringList{} << QStringList{};
        QTest::newRow("plain message") << QJsonObject{{"text", "x"}} << QStringList{} << QStringList{} << QStringList{};
        // Member 12 is not the signed-in user, so each of these kinds asks for the member list of
        // g3 to be loaded again and leaves the group open.
        for (const char *kind : {"deleteGroupMember", "joinGroupMember", "quitGroup", "deleteMember"})
            QTest::addRow("another member: %s", kind)
                << QJsonObject{{"text", "x"}, {"sysMsgType", kind}, {"memberId", 12}} << QStringList{}
                << QStringList{"g3"} << QStringList{};
        // The two kinds of removal differ when they name the signed-in user: deleteGroupMember
        // announces nothing, while deleteMember in the next row closes the group as "removed".
        // Neither asks for the members again.
        QTest::newRow("me removed, told by the owner")
            << QJsonObject{{"text", "x"}, {"sysMsgType", "deleteGroupMember"}, {"memberId", Me}} << QStringList{}
            << QStringList{} << QStringList{};
        QTest::newRow("me removed, told by the server")
            << QJsonObject{{"text", "x"}, {"sysMsgType", "deleteMember"}, {"memberId", Me}} << QStringList{}
            << QStringList{} << QStringList{"g3:removed"};
        QTest::newRow("group dismissed") << QJsonObject{{"text", "x"}, {"sysMsgType", "dismissGroup"}, {"memberId", Me}}
                                         << QStringList{} << QStringList{} << QStringList{"g3:dismissed"};
        // The content has the shape of a membership event, with a kind and a memberId, but this
        // kind is not one that reloads members.
        QTest::newRow("not a membership event")
            << QJsonObject{{"text", "x"}, {"sysMsgType", "renameGroup"}, {"memberId", 12}} << QStringList{}
            << QStringList{} << QStringList{};
    }

    void groupStatusAndMembershipAreAnnounced()
    {
        QFETCH(QJsonObject, content);
        QFETCH(QStringList, status);
        QFETCH(QStringList, members);
        QFETCH(QStringList, closed);
        QStringList closedCalls;
        // groupClosed is connected here because this is the one test that looks at it. The lambda
        // writes to a local list and stays connected until cleanup() destroys push, so no frame
        // may be handled after this function returns.
        connect(push.get(), &PushHandler::groupClosed, this,
                [&closedCalls](const QString &g, const QString &why) { closedCalls.append(g + ":" + why); });
        auto message = chatMessage("31", "g3", 9, 1, 1, content);
        message["messageType"] = 0;
        push->handleFrame(frame("Chatting", message));
        QCOMPARE(statusCalls, status);
        QCOMPARE(reloads, members);
        QCOMPARE(closedCalls, closed);
        // The line itself is kept like any other.
        QCOMPARE(store->getChatMsgList("g3", 0).size(), 1);
    }

    // Whether an arriving message is read follows what the user is looking at.
    void readFollowsWhatIsOnScreen_data()
    {
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<QString>("openChat");
        QTest::addColumn<qint64>("sender");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<QString>("label");
        // A message from someone else is read on arrival just when both conditions hold: the list
        // is on screen and the open chat is the message's own group. The next three rows break one
        // condition each and expect "1".
        QTest::newRow("list shown, chat open") << true << "g" << qint64(9) << "0"
                                               << "bob";
        QTest::newRow("list shown, another chat open") << true << "h" << qint64(9) << "1"
                                                       << "bob";
        QTest::newRow("list shown, no chat open") << true << "" << qint64(9) << "1"
                                                  << "bob";
        QTest::newRow("contacts shown, chat open") << false << "g" << qint64(9) << "1"
                                                   << "bob";
        // Own messages count as read whatever is on screen, and the row names their sender as "我"
        // instead of by user name.
        QTest::newRow("own message, list shown") << true << "" << Me << "0"
                                                 << "我";
        QTest::newRow("own message from another device, contacts shown") << false << "" << Me << "0"
                                                                         << "我";
    }

    void readFollowsWhatIsOnScreen()
    {
        QFETCH(bool, listShown);
        QFETCH(QString, openChat);
        QFETCH(qint64, sender);
        QFETCH(QString, unread);
        QFETCH(QString, label);
        focus.update(listShown, false, openChat);
        push->handleFrame(frame("Chatting", chatMessage("1", "g", sender, 1, 1, {{"text", "last"}})));
        QCOMPARE(row("g")->unReadNum, unread);
        QCOMPARE(row("g")->lastMsgContent, QStringLiteral("last"));
        QCOMPARE(row("g")->lastMsgUserName, label);
    }

    // The user's transfer and the other side's receipt are separate messages tied together by the
    // trade code TC1. The receipt must change the earlier message: its receiveAllFlag turns true
    // and it takes over the receiveTime.
    void acceptedTransferMarksTheOwnMessage()
    {
        // Written straight into the store, so what a push would normally fill in has to be set by
        // hand, including the key "t1_7" made of message id and user id.
        ChatMsgModel own;
        own.msgId = "t1";
        own.groupId = "g7";
        own.sendMsgUserId = Me;
        own.userId = Me;
        own.messageType = 1;
        own.contentType = 13;
        own.content = boxValueFromJson(
            QJsonObject{{"tradeRecord", QJsonObject{{"tradeCode", "TC1"}}}, {"receiveAllFlag", false}});
        own.msgKey = "t1_7";
        store->updateChatMsg(own);

        // The receipt has no receiveAllFlag of its own, so the true found below must have been set
        // while the frame was handled.
        auto receipt = chatMessage("t2", "g7", 9, 0, 13,
                                   {{"fromUserId", Me},
                                    {"receiveTime", "2025-01-01 10:00:00"},
                                    {"tradeRecord", QJsonObject{{"tradeCode", "TC1"}}}});
        push->handleFrame(frame("Chatting", receipt));
        // The lookup goes by trade code, which both messages carry. The key check makes sure that
        // the item found is the user's own message t1 and not the receipt t2.
        const auto mine = store->getChatMsgItem("TC1");
        QVERIFY(mine);
        QCOMPARE(mine->msgKey, QStringLiteral("t1_7"));
        QCOMPARE(mine->content.member(u"receiveAllFlag").toBool(), true);
        QCOMPARE(mine->content.member(u"receiveTime").toString(), QStringLiteral("2025-01-01 10:00:00"));
    }

    // Each row is wrong in one respect. The chat rows use group g8, so the test can look for
    // traces in one place.
    void unreadableFramesAreDroppedAndTheNextOneIsHandled_data()
    {
        QTest::addColumn<QString>("bad");
        auto noSender = chatMessage("2", "g8", 9);
        noSender.remove("userId");
        // Despite its name, textId has a valid id and a text where the timestamp should be a
        // number; numericId is the one whose id has the wrong type.
        auto textId = chatMessage("2", "g8", 9);
        textId["timestamp"] = "yesterday";
        auto numericId = chatMessage("2", "g8", 9);
        numericId["id"] = 2;
        QTest::newRow("not JSON") << notJson();
        QTest::newRow("JSON array") << "[1,2]";
        QTest::newRow("message not an object") << QStringLiteral(R"({"code":"Chatting","message":"hi"})");
        QTest::newRow("sender missing") << frame("Chatting", noSender);
        QTest::newRow("timestamp not a number") << frame("Chatting", textId);
        QTest::newRow("id not a text") << frame("Chatting", numericId);
        // Notice ids may come as text, but the text has to be a number: "17" is accepted elsewhere
        // in these tests, "x1" is not.
        QTest::newRow("notice id not a number") << contentFrame(
            "SystemNotice",
            QJsonObject{{"noticeId", "x1"}, {"noticeType", 1}, {"noticeTitle", "t"}, {"createTime", 1}});
        // praise is itself JSON inside a text, so the frame parses while this inner text, "[1",
        // does not.
        QTest::newRow("praise not JSON") << contentFrame(
            "FriendCircle", QJsonObject{{"circleId", 5}, {"praise", "[1"}, {"isPraise", true}});
        // The message is complete and valid; the code alone is the reason to drop it.
        QTest::newRow("unknown code") << frame("Typing", chatMessage("2", "g8", 9));
    }

    void unreadableFramesAreDroppedAndTheNextOneIsHandled()
    {
        QFETCH(QString, bad);
        // While log is alive, debug lines are held back from the test output; warnings and other
        // kinds are still passed on.
        test::LogCapture log("quorix.realtime");
        push->handleFrame(bad);
        QVERIFY(store->getChatMsgList("g8", 0).isEmpty());
        QVERIFY(!row("g8"));
        QVERIFY(added.isEmpty());
        QVERIFY(notices.isEmpty());
        // The good frame is sent to the same handler and the same group. An unread count of
        // exactly 1 shows that the bad frame neither blocked the handler nor was counted.
        push->handleFrame(frame("Chatting", chatMessage("3", "g8", 9)));
        QCOMPARE(store->getChatMsgList("g8", 0).size(), 1);
        QCOMPARE(row("g8")->unReadNum, QStringLiteral("1"));
    }

    // With the program's default rules (no debug lines) no log line names a message's text.
    void messageTextsStayOutOfTheDefaultLog()
    {
        // Filter rules hold for the whole process, so the guard puts them back even when a check
        // leaves the function early. Otherwise later tests would run with these rules.
        QLoggingCategory::setFilterRules(QStringLiteral("quorix.*.debug=false"));
        auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        test::LogCapture log("quorix.realtime");
        push->handleFrame(frame("Chatting", chatMessage("90", "g1", 9, 0, 1, {{"text", "秘密的内容"}})));
        // Makes sure the message really went through. If it had been dropped, a log without its
        // text would prove nothing.
        QCOMPARE(store->getChatMsgList("g1", 0).size(), 1);
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("秘密的内容")), qPrintable(line));
    }

    // A missing groupType is taken as 1 and a missing memberCounts as 0. The title shows the
    // effect: chatMessage() had filled in the one-to-one name "alice", which now gets the group
    // suffix.
    void wireDefaultsOfAPushedMessage()
    {
        auto message = chatMessage("4", "g10", 9);
        message.remove("groupType");
        message.remove("memberCounts");
        push->handleFrame(frame("Chatting", message));
        const auto stored = store->getChatMsgList("g10", 0).first();
        QCOMPARE(stored->groupType, 1);
        QCOMPARE(stored->memberCounts, 0);
        QCOMPARE(sink->shown.first().title, QStringLiteral("alice【群组】"));
    }

    // This code needs no message body: null is accepted here, whereas a chat frame whose message
    // is not an object is dropped.
    void friendBindChangeChecksFriendRequests()
    {
        push->handleFrame(R"({"code":"FriendBindChange","message":null})");
        QCOMPARE(friendChecks, 1);
    }

    // One cached moment goes through three pushes of the same code and is read from the store
    // again after each. Likes come as a full list that replaces the cached one; a comment is added
    // to the moment.
    void momentLikesAndComments()
    {
        // The moment starts with one like, from bob, and isPraise true, so the first push has
        // something to take away.
        MomentModel moment;
        moment.circleId = 5;
        moment.userId = 9;
        moment.belongId = Me;
        moment.circleKey = "5_7";
        auto like = std::make_shared<PraiseJsonModel>();
        like->userId = 9;
        like->userName = "bob";
        moment.praise = {like};
        moment.isPraise = true;
        store->saveNewMoment(moment);

        // circleId is sent as the text "5" here and as a number in the next push, and both must
        // find the same moment. praise is a text holding a JSON array, so "[]" clears the likes.
        push->handleFrame(
            contentFrame("FriendCircle", QJsonObject{{"circleId", "5"}, {"praise", "[]"}, {"isPraise", false}}));
        auto cached = store->getMomentList(0);
        QCOMPARE(cached.size(), 1);
        QVERIFY(cached.first()->praise.isEmpty());
        QCOMPARE(cached.first()->isPraise, false);

        push->handleFrame(contentFrame(
            "FriendCircle",
            QJsonObject{{"circleId", 5}, {"praise", R"([{"userId":12,"userName":"carol"}])"}, {"isPraise", true}}));
        cached = store->getMomentList(0);
        QCOMPARE(cached.first()->praise.size(), 1);
        QCOMPARE(cached.first()->praise.first()->userName, QStringLiteral("carol"));

        // A comment push names its moment by friendCircleId instead of circleId. replyUserId is
        // null and replyUserName is absent; they end up as 0 and an empty text.
        push->handleFrame(contentFrame("FriendCircle", QJsonObject{{"commentId", 88},
                                                                   {"friendCircleId", 5},
                                                                   {"content", "nice"},
                                                                   {"commentUserId", 12},
                                                                   {"commentUserName", "carol"},
                                                                   {"replyUserId", QJsonValue::Null},
                                                                   {"createTime", qint64(1765000000000)},
                                                                   {"delFlag", 0}}));
        cached = store->getMomentList(0);
        QCOMPARE(cached.first()->comment.size(), 1);
        QCOMPARE(cached.first()->comment.first()->content, QStringLiteral("nice"));
        QCOMPARE(cached.first()->comment.first()->replyUserId, 0);
        QCOMPARE(cached.first()->comment.first()->replyUserName, QString());
    }

    void noticeIdsFromTextOrNumber_data()
    {
        QTest::addColumn<QJsonValue>("noticeId");
        QTest::addColumn<QJsonValue>("updateTime");
        QTest::addColumn<qint64>("expectedUpdate");
        // A default QJsonValue is JSON null. With no usable update time the notice takes its
        // createTime, 1765000000000.
        QTest::newRow("text id, no update time") << QJsonValue("17") << QJsonValue() << qint64(1765000000000);
        // Both kinds are turned round here: the id is a number and the update time a text, which
        // is later than createTime by 500 and must win over it.
        QTest::newRow("number id, text update time")
            << QJsonValue(17) << QJsonValue("1765000000500") << qint64(1765000000500);
    }

    void noticeIdsFromTextOrNumber()
    {
        QFETCH(QJsonValue, noticeId);
        QFETCH(QJsonValue, updateTime);
        QFETCH(qint64, expectedUpdate);
        // noticeType and createTime are texts in both rows, so they have to be converted too: "2"
        // is expected back as 2. noticeContent is left out and must read as an empty text.
        QJsonObject content{
            {"noticeId", noticeId}, {"noticeType", "2"}, {"noticeTitle", "维护通知"}, {"createTime", "1765000000000"}};
        if (!updateTime.isUndefined())
            content["updateTime"] = updateTime;
        push->handleFrame(contentFrame("SystemNotice", content));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first()->noticeId, 17);
        QCOMPARE(notices.first()->noticeType, 2);
        // Text "17" and number 17 lead to the same key, the notice id joined with the user id, so
        // a notice gets one key however its id was sent.
        QCOMPARE(notices.first()->noticeKey, QStringLiteral("17_7"));
        QCOMPARE(notices.first()->noticeContent, QString());
        QCOMPARE(notices.first()->updateTime, expectedUpdate);
        const auto stored = store->getSystemNotice(0);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->noticeKey, QStringLiteral("17_7"));
    }
};

// Runs on a QCoreApplication without a display, which is enough because RecordingSink takes the
// place of real notifications.
QTEST_GUILESS_MAIN(PushHandlerTest)
#include "tst_pushhandler.moc"

// Opening a conversation, whichever flow asks for it, against the models as the program wires
// them over the loopback backend: a row, a search hit, a notification, the group list, a new
// group, a friend's profile and an accepted friend request all end in one state (the chat's
// id, title, menu, focus, messages, members and where the next message goes); a failed
// creation of the chat with a new friend sends nothing and says so; and an open conversation
// that leaves the cache closes the chat.
#include "ContactsFixture.h"

#include "chat/ChatMemberListModel.h"
#include "chat/ChatMessageListModel.h"
#include "chat/DraftStore.h"
#include "chat/MessageSearchModel.h"
#include "contacts/GroupListPageModel.h"
#include "contacts/ImproveGroupInfoPageModel.h"
#include "notify/DroppingNotificationSink.h"
#include "notify/LocalNotificationService.h"

using namespace quorix;
using namespace quorix::test;

namespace {

const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

QJsonArray memberList(const QList<qint64> &ids)
{
    QJsonArray list;
    for (qint64 id : ids)
        list.append(QJsonObject{{"userId", id}, {"userName", "u" + QString::number(id)}, {"createUser", 9}});
    return list;
}

} // namespace

class OpenConversationTest : public QObject
{
    Q_OBJECT

    // A message from friendId in the one-to-one chat groupId with Z哥.
    static std::shared_ptr<store::ChatMsgModel> single(ContactsFixture &f, const QString &id, const QString &groupId,
                                                       qint64 friendId)
    {
        auto msg = f.message(id, groupId, friendId, 1'765'000'200'000);
        msg->groupType = 0;
        msg->groupName = QStringLiteral("Z哥");
        msg->memberCounts = 2;
        return msg;
    }

    // 周末爬山群 (g0) open with its two messages and its members (the user and 9), the user's
    // half-typed text in it, and then the user gone to the contacts.
    static void leaveHikersOpen(ContactsFixture &f)
    {
        f.store.updateChatMsg(*f.message("h1", "g0", 9, 1'764'999'000'000));
        f.store.updateChatMsg(*f.message("h2", "g0", 9, 1'764'999'100'000));
        f.store.updateMsg(*f.row("g0", "周末爬山群", 1'764'999'100'000, "0", false, false, 1, 4));
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ChatFixture::groupInfo("g0", "周末爬山群", 1, 0,
                                                                               "2025-12-06 10:00:00", 0, 9, 4)));
        f.backend.onJson(Members, ContactsFixture::ok(memberList({Me, 9})));
        f.msgs.updateMsgList();
        await(f.msgs.goChat(f.store.getMessage("g0")));
        QTRY_VERIFY(f.chat.memberList()->contains(Me));
        f.chat.setInputText(QStringLiteral("周六几点"));
        f.showMenu(MainLayoutPageModel::MenuContacts);
    }

    // Everything that says which conversation is open names groupId: the chat, the window's
    // title and menu, the focus that decides how arriving messages are taken, the messages
    // shown, the members; and the next message typed goes there.
    static void checkOpen(ContactsFixture &f, const QString &groupId, const QString &title, const QString &menu,
                          int messages)
    {
        QCOMPARE(f.chat.chatGroupId(), groupId);
        QCOMPARE(f.chatTitle(), title);
        QCOMPARE(f.menuKey(), menu);
        QCOMPARE(f.app->focus()->openGroupId(), groupId);
        QCOMPARE(f.app->focus()->isViewing(groupId), menu == MainLayoutPageModel::MenuMsg);
        QCOMPARE(f.chat.messages()->rowCount(), messages);
        for (const auto &msg : f.chat.messages()->messages())
            QCOMPARE(msg->groupId, groupId);
        // Not the hikers' members, nor their text.
        QVERIFY(!f.chat.memberList()->contains(9));
        QVERIFY(f.chat.inputText().isEmpty());
        QCOMPARE(f.app->drafts()->draft("g0"), QStringLiteral("周六几点"));

        const int before = int(f.sentChatFrames().size());
        f.chat.setInputText(QStringLiteral("下一条"));
        if (f.chat.isGroup())
            QTRY_VERIFY(f.chat.memberList()->contains(Me));
        QVERIFY(await(f.chat.sendText()));
        QTRY_COMPARE(f.sentChatFrames().size(), before + 1);
        const QJsonObject next = f.sentChatFrames().last();
        QCOMPARE(next.value("chatGroupId").toString(), groupId);
        QCOMPARE(next.value("content").toObject().value("text").toString(), QStringLiteral("下一条"));
        QVERIFY(next.value("groupName").toString() != QStringLiteral("周末爬山群"));
    }

private slots:
    void initTestCase() { chineseTexts(); }

    // Each way of opening Team (g1, 5 members, two unread messages) or the chat with Z哥 (s1)
    // while 周末爬山群 is open.
    void everyWayEndsInTheSameState_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<QString>("title");
        QTest::newRow("a group's row") << "row"
                                       << "g1"
                                       << "Team(5)";
        QTest::newRow("a one-to-one row") << "row"
                                          << "s1"
                                          << "Z哥";
        QTest::newRow("a search hit") << "hit"
                                      << "g1"
                                      << "Team(5)";
        QTest::newRow("a notification") << "notification"
                                        << "g1"
                                        << "Team(5)";
        QTest::newRow("the group list") << "groupList"
                                        << "g1"
                                        << "Team(5)";
        QTest::newRow("a group just created") << "created"
                                              << "g1"
                                              << "Team(5)";
        QTest::newRow("a friend's 发送消息") << "profile"
                                             << "s1"
                                             << "Z哥";
    }

    void everyWayEndsInTheSameState()
    {
        QFETCH(QString, via);
        QFETCH(QString, groupId);
        QFETCH(QString, title);
        ContactsFixture f;
        QVERIFY(f.openSocket());
        f.app->setNotificationSink(new DroppingNotificationSink);
        f.store.updateChatMsg(*f.message("t1", "g1", 9, 1'765'000'000'000));
        f.store.updateChatMsg(*f.message("t2", "g1", 9, 1'765'000'100'000));
        f.store.updateMsg(*f.row("g1", "Team", 1'765'000'100'000, "2", false, false, 1, 5));
        f.store.updateContactsList(
            ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130", "Z哥"), "Z"));
        f.store.createSingleChat("s1", 20);
        f.store.updateChatMsg(*single(f, "z1", "s1", 20));
        f.app->groupList()->updateGroupList();
        leaveHikersOpen(f);

        // The information of the conversation opened, read in the background.
        const bool group = groupId == QLatin1String("g1");
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ChatFixture::groupInfo(groupId, group ? "Team" : "zed",
                                                                               group ? 1 : 0, 0, "2025-12-06 10:00:00",
                                                                               0, 9, group ? 5 : 2, group ? 0 : 20)));
        f.backend.onJson(Members, ContactsFixture::ok(memberList({Me, 12})));
        if (via == "row") {
            f.msgs.goChat(groupId);
        } else if (via == "hit") {
            emit f.app->globalSearch()->hitActivated(groupId, "t1_7");
        } else if (via == "notification") {
            emit f.app->notifications()->conversationRequested(groupId, "Team【5】");
        } else if (via == "groupList") {
            f.app->groupList()->goGroupChat(groupId);
        } else if (via == "created") {
            emit f.app->improveGroupInfo()->groupCreated(groupId, "Team(5)");
        } else if (via == "profile") {
            f.info.updateFriendInfo("130");
            await(f.info.openChat());
        }
        // All of it at once, before any reply.
        checkOpen(f, groupId, title, MainLayoutPageModel::MenuMsg, group ? 2 : 1);
        QCOMPARE(f.store.getMessage(groupId)->unReadNum, QStringLiteral("0"));
        QTRY_VERIFY(f.chat.currentChat() && f.chat.currentChat()->groupId == groupId);
        QCOMPARE(f.chatTitle(), title);
    }

    // "发送消息" opens the chat the friend started (the contact knows no chat of its own):
    // nothing is created.
    void profileOpensTheChatTheFriendStarted()
    {
        ContactsFixture f;
        f.store.updateContactsList(
            ContactsFixture::listed(ContactsFixture::friendJson(2, 21, "amy", "131", "小美"), "X"));
        f.store.updateChatMsg(*single(f, "a1", "s2", 21));
        f.store.updateMsg(*f.row("s2", "小美", 1'765'000'200'000, "1", false, false, 0, 2));
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ChatFixture::groupInfo("s2", "amy", 0, 0, "2025-12-06 10:00:00",
                                                                               0, 21, 2, 21)));
        f.showMenu(MainLayoutPageModel::MenuContacts);
        f.info.updateFriendInfo("131");
        await(f.info.openChat());
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("s2"));
        QCOMPARE(f.chatTitle(), QStringLiteral("小美"));
        QCOMPARE(f.menuKey(), MainLayoutPageModel::MenuMsg);
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        QCOMPARE(f.backend.count(CreateSingle), 0);
    }

    // Accepting 赵敏's request under the contacts while 周末爬山群 is open: her chat opens whole
    // behind the contacts, the greeting goes into the chat the server named, and back in the
    // messages the window shows her chat, where the next message goes.
    void acceptWhileAGroupIsOpen()
    {
        ContactsFixture f;
        QVERIFY(f.openSocket());
        leaveHikersOpen(f);
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{
                                          ContactsFixture::applyJson(11, "11_7", 0, false, QStringLiteral("赵敏"))}));
        await(f.contacts.checkFriendApply());
        f.backend.onJson(AcceptApply, ContactsFixture::ok(QJsonValue()));
        f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{}));
        f.backend.onJson(CreateSingle, ContactsFixture::ok(QJsonObject{{"groupId", "s11"}}));
        // The new chat's information is held: nothing below waits for it.
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ChatFixture::groupInfo("s11", "赵敏", 0, 0,
                                                                               "2025-12-06 10:00:00", 0, 7, 2, 11)));
        f.backend.hold(GroupInfo);
        f.newFriend.useHandleFriendApply(0);
        QTRY_COMPARE(f.sentChatFrames().size(), 1);

        const QJsonObject greeting = f.sentChatFrames().first();
        QCOMPARE(greeting.value("chatGroupId").toString(), QStringLiteral("s11"));
        QCOMPARE(greeting.value("content").toObject().value("text").toString(), QStringLiteral("我是alice"));
        QCOMPARE(greeting.value("groupType").toInteger(), 0);
        QCOMPARE(greeting.value("groupName").toString(), QStringLiteral("赵敏"));
        QCOMPARE(f.toasts.last(), QStringLiteral("success:已通过好友申请"));
        // Behind the contacts: her chat, not the group's.
        QCOMPARE(f.menuKey(), MainLayoutPageModel::MenuContacts);
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("s11"));
        QCOMPARE(f.chatTitle(), QStringLiteral("赵敏"));
        QVERIFY(!f.app->focus()->isViewing("s11"));
        // Her reply while the user is still under the contacts: unread, and it raises the badge.
        QJsonObject reply{{"id", "r1"},
                          {"chatGroupId", "s11"},
                          {"userId", 11},
                          {"meFlag", false},
                          {"userName", "赵敏"},
                          {"userAvatar", ""},
                          {"messageType", 1},
                          {"contentType", 1},
                          {"timestamp", f.clock.nowMs()},
                          {"platFrom", 1},
                          {"showTimeFlag", false},
                          {"groupName", "赵敏"},
                          {"groupType", 0},
                          {"memberCounts", 2},
                          {"groupAvatar", ""},
                          {"mobile", ""},
                          {"content", QJsonObject{{"text", "你好"}}}};
        f.push.handleFrame(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"code", "Chatting"}, {"message", reply}}).toJson()));
        QTRY_COMPARE(f.msgs.unreadTotal(), 1);
        QCOMPARE(f.home.messageBadge(), 1);

        f.layout.selectMessages(f.chat.showsNotices());
        QCOMPARE(f.layout.contentPane(), MainLayoutPageModel::ContentPane::Chat);
        // Seen now: read, and no badge.
        QCOMPARE(f.store.getMessage("s11")->unReadNum, QStringLiteral("0"));
        QTRY_COMPARE(f.msgs.unreadTotal(), 0);
        // Her chat shows her reply and the greeting, pending until the server's echo.
        checkOpen(f, "s11", "赵敏", MainLayoutPageModel::MenuMsg, 2);
        f.backend.release(GroupInfo);
        QTRY_VERIFY(f.chat.currentChat() && f.chat.currentChat()->groupId == QLatin1String("s11"));
        QCOMPARE(f.chat.friendUserId(), std::optional<qint64>(11));
        QCOMPARE(f.chatTitle(), QStringLiteral("赵敏"));
        QTRY_VERIFY(!f.newFriend.busy());
    }

    // When the chat with the new friend cannot be made, nothing is sent anywhere, the open
    // chat stays as it was, and the user is told.
    void acceptWithoutAChatSendsNothing_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QJsonObject{{"code", 500}, {"message", "不是好友"}} << "err:不是好友";
        QTest::newRow("no id in the answer") << ContactsFixture::ok(QJsonObject{}) << "err:请求失败，请稍后重试";
    }

    void acceptWithoutAChatSendsNothing()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, toast);
        ContactsFixture f;
        QVERIFY(f.openSocket());
        leaveHikersOpen(f);
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(11, "11_7", 0)}));
        await(f.contacts.checkFriendApply());
        f.backend.onJson(AcceptApply, ContactsFixture::ok(QJsonValue()));
        f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{}));
        f.backend.onJson(CreateSingle, reply);
        f.toasts.clear();
        f.newFriend.useHandleFriendApply(0);
        QTRY_VERIFY(!f.newFriend.busy());
        QTRY_COMPARE(f.toasts, QStringList{toast});
        QTest::qWait(100);
        QVERIFY(f.sentChatFrames().isEmpty());
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g0"));
        QCOMPARE(f.chatTitle(), QStringLiteral("周末爬山群(4)"));
        QCOMPARE(f.chat.inputText(), QStringLiteral("周六几点"));
    }

    // However the open conversation leaves the cache, the chat closes; another conversation
    // leaving changes nothing.
    void openConversationRemovedClosesTheChat_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::newRow("removed from the cache") << "removed" << true;
        QTest::newRow("the friend deleted") << "friendDeleted" << true;
        QTest::newRow("every chat's history cleared") << "clearedAll" << true;
        QTest::newRow("another conversation removed") << "other" << false;
    }

    void openConversationRemovedClosesTheChat()
    {
        QFETCH(QString, how);
        QFETCH(bool, closes);
        ContactsFixture f;
        f.store.updateContactsList(
            ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130", "Z哥"), "Z"));
        f.store.createSingleChat("s1", 20);
        f.store.updateChatMsg(*single(f, "z1", "s1", 20));
        f.store.updateMsg(*f.row("g1", "Team", 1'765'000'100'000, "0", false, false, 1, 5));
        f.backend.onJson(GroupInfo, ContactsFixture::ok(
                                        ChatFixture::groupInfo("s1", "zed", 0, 0, "2025-12-06 10:00:00", 0, 9, 2, 20)));
        f.msgs.updateMsgList();
        f.info.updateFriendInfo("130");
        await(f.info.openChat());
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("s1"));

        if (how == "removed") {
            f.store.deleteMessage("s1");
        } else if (how == "friendDeleted") {
            f.backend.onJson(DeleteFriend, ContactsFixture::ok(QJsonValue()));
            f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{}));
            await(f.friendSet.removeFriend());
        } else if (how == "clearedAll") {
            f.store.clearAllMessages();
        } else {
            f.store.deleteMessage("g1");
        }
        QCOMPARE(f.chat.chatGroupId(), closes ? QString() : QStringLiteral("s1"));
        QCOMPARE(f.chatTitle(), closes ? QString() : QStringLiteral("Z哥"));
        QCOMPARE(f.chat.messages()->rowCount(), closes ? 0 : 1);
        QCOMPARE(f.layout.contentPane(),
                 closes ? MainLayoutPageModel::ContentPane::Empty : MainLayoutPageModel::ContentPane::Chat);
        QCOMPARE(f.app->focus()->openGroupId(), closes ? QString() : QStringLiteral("s1"));
    }
};

QTEST_GUILESS_MAIN(OpenConversationTest)
#include "tst_openconversation.moc"

// ChatPageModel over a real cache, the loopback backend and a real WebSocket: opening a chat
// with its group information and members, time separators, sending and its refusals, images
// sent half a second apart, pushes for this and other chats, and the one-to-one chat creation.
#include "ChatFixture.h"
#include "ListedFriend.h"

#include "chat/BurstGate.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ClosedGroups.h"
#include "chat/ConversationListModel.h"
#include "chat/DraftStore.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <csignal>
#include <sys/resource.h>

using namespace quorix;
using namespace quorix::test;

namespace {

// Each test builds its own ChatFixture, prepares the server's replies, opens a chat and then looks
// at the results in the page model, the message list, the cache, the toasts and the frames
// received by the backend. Opening a chat triggers requests for the group's information and its
// members, so replies must be registered before the chat id is set. Part of the work finishes
// later in the event loop, which is why many checks retry or wait first. Sending tests also open
// the WebSocket, and what they count is what arrived at the backend.
const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

// Reads the time in the local zone on the day groupInfo uses by default, so at("10:00:00") can be
// compared with the time parsed from that reply.
qint64 at(const QString &hhmmss)
{
    return QDateTime::fromString("2025-12-06 " + hhmmss, "yyyy-MM-dd HH:mm:ss").toMSecsSinceEpoch();
}

// Every entry names 7 as the creator. The field is needed even where a test does not care about
// it, because one entry without it makes the model reject the whole list.
QJsonArray members(std::initializer_list<qint64> ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(QJsonObject{{"userId", id}, {"userName", "u" + QString::number(id)}, {"createUser", 7}});
    return out;
}

} // namespace

class ChatPageModelTest : public QObject
{
    Q_OBJECT

private:
    // Opens group g1 (a group chat unless groupType says otherwise) with the given members.
    void open(ChatFixture &f, QJsonArray memberList, qint64 groupStatus = 0, qint64 createUser = 7,
              qint64 groupType = 1)
    {
        // Both replies are registered before the chat is opened, because opening it is what sends
        // the requests.
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo(
                                        "g1", "Team", groupType, 0, "2025-12-06 10:00:00", groupStatus, createUser)));
        f.backend.onJson(Members, ChatFixture::ok(memberList));
        await(f.chat.updateChatGroupId("g1"));
        // The members arrive on their own, after the awaited call may have returned. The condition
        // wants the request made and the list filled exactly when the given one is not empty; with
        // an empty list, the request alone is enough. One-to-one chats skip this wait.
        if (groupType == 1)
            QTRY_VERIFY_WITH_TIMEOUT(f.backend.count(Members) > 0
                                         && !f.chat.memberList()->members().isEmpty() == !memberList.isEmpty(),
                                     20000);
        // Lets the event loop deliver what the replies set off before the test goes on.
        QTest::qWait(20);
    }

    std::unique_ptr<S> zh;

private slots:
    void initTestCase()
    {
        // The reasons the user is told come from the string table.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
    }

    void timeSeparators_data()
    {
        QTest::addColumn<QStringList>("times"); // oldest first
        QTest::addColumn<QList<bool>>("flags");
        // From 10:00, 10:05 is only 5 minutes away and gets no separator; 10:11 is 11 minutes away
        // and gets one. 10:30 is then measured from 10:11, 19 minutes, and gets one too.
        QTest::newRow("ten-minute gaps from the last separator")
            << QStringList{"10:00:00", "10:05:00", "10:11:00", "10:30:00"} << QList<bool>{true, false, true, true};
        // The gap must be longer than ten minutes; exactly ten is not enough.
        QTest::newRow("exactly ten minutes apart") << QStringList{"10:00:00", "10:10:00"} << QList<bool>{true, false};
        QTest::newRow("one message") << QStringList{"10:00:00"} << QList<bool>{true};
        // 10:12 is only 6 minutes after the message before it but 12 after the separator at 10:00,
        // so it is marked. Measuring between neighbours would mark nothing after the first
        // message.
        QTest::newRow("gap measured from the separator, not the previous message")
            << QStringList{"10:00:00", "10:06:00", "10:12:00"} << QList<bool>{true, false, true};
    }

    void timeSeparators()
    {
        QFETCH(QStringList, times);
        QFETCH(QList<bool>, flags);
        ChatFixture f;
        // Checks the rules of Qt's item models on each change, so a wrong insert or reset signal
        // fails the test even when the final rows are right.
        QAbstractItemModelTester tester(f.chat.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < times.size(); ++i)
            f.store.updateChatMsg(*f.message(QString::number(100 + i), "g1", 9, at(times[i])));
        f.store.updateMsg(*f.row("g1", "Team", 1));
        // The group information is refused so that the chat opens from the cached conversation and
        // messages alone.
        f.backend.onJson(GroupInfo, QJsonObject{{"code", 500}, {"message", "x"}});
        await(f.chat.updateChatGroupId("g1"));
        f.chat.getChatMsgList();
        auto *list = f.chat.messages();
        QCOMPARE(list->rowCount(), times.size());
        for (int i = 0; i < times.size(); ++i) {
            // With four messages, the oldest (i = 0) is in row 3 and the newest (i = 3) in row 0.
            const int row = int(times.size()) - 1 - i; // row 0 is the newest
            QCOMPARE(list->index(row, 0).data(chat::ChatMessageListModel::ShowTimeFlagRole).toBool(), flags[i]);
        }
        // Display state only: the cached records keep their stored flag.
        for (const auto &cached : f.store.getChatMsgList("g1", 0))
            QVERIFY(!cached->showTimeFlag);
    }

    // Opens a group with sending disabled whose creator is 9. The reply must reach both the open
    // chat and the stored conversation, where the unread count becomes "0" and the time text
    // becomes milliseconds.
    void openingLoadsInfoMembersAndStatus()
    {
        ChatFixture f;
        open(f, members({7, 9}), 1, 9);
        QVERIFY(f.chat.currentChat());
        QCOMPARE(f.chat.currentChat()->groupName, QStringLiteral("Team"));
        QCOMPARE(f.chat.currentChat()->createUser, 9);
        QVERIFY(f.chat.sendDisabled());
        QCOMPARE(f.chat.memberList()->count(), 2);
        const auto stored = f.store.getMessage("g1");
        QCOMPARE(stored->unReadNum, QStringLiteral("0"));
        QCOMPARE(stored->lastMsgTime, at("10:00:00"));
        QCOMPARE(f.backend.requests(GroupInfo).first().json(), (QJsonObject{{"chatGroupId", "g1"}}));
    }

    // The row's sender label of the last message, as the group's information names its sender:
    // the user's own message reads "我", as it does when it is sent or pushed.
    void lastSenderLabelFromGroupInfo_data()
    {
        QTest::addColumn<qint64>("sender");
        QTest::addColumn<QString>("label");
        QTest::newRow("someone else") << qint64(9) << QStringLiteral("bob");
        QTest::newRow("the user") << qint64(7) << QStringLiteral("我");
        // An id of 0 means the reply does not say who sent the message, so the name it carries is
        // used.
        QTest::newRow("no sender given") << qint64(0) << QStringLiteral("bob");
    }
    void lastSenderLabelFromGroupInfo()
    {
        QFETCH(qint64, sender);
        QFETCH(QString, label);
        ChatFixture f;
        QJsonObject info = ChatFixture::groupInfo("g1", "Team", 1, 0);
        // QJsonObject has value semantics: ref is a copy, and it must be inserted into info again
        // for the added sender to reach the reply.
        QJsonObject ref = info.value("imGroupMessageRef").toObject();
        ref.insert("msgFromUserId", sender);
        info.insert("imGroupMessageRef", ref);
        f.backend.onJson(GroupInfo, ChatFixture::ok(info));
        f.backend.onJson(Members, ChatFixture::ok(members({7, 9})));
        await(f.chat.updateChatGroupId("g1"));
        QCOMPARE(f.store.getMessage("g1")->lastMsgUserName, label);
    }

    // One unreadable time rejects the whole reply: the valid name "Team" is not stored either, so
    // the conversation is never left half updated.
    void badGroupInfoLeavesTheCachedConversation()
    {
        ChatFixture f;
        f.store.updateMsg(*f.row("g1", "Cached", 42));
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0, "not a time")));
        f.backend.onJson(Members, ChatFixture::ok(QJsonArray{}));
        // Called directly, without opening g1 first; the reply itself carries the group id.
        await(f.chat.getChatGroupInfo());
        QCOMPARE(f.store.getMessage("g1")->groupName, QStringLiteral("Cached"));
        QCOMPARE(f.store.getMessage("g1")->lastMsgTime, 42);
    }

    // The list is replaced as a whole or not at all. Skipping just the bad entry would leave one
    // member, and a shortened list could wrongly make someone look like a non-member.
    void memberWithoutCreatorFailsTheWholeList()
    {
        ChatFixture f;
        open(f, members({7, 9}));
        QCOMPARE(f.chat.memberList()->count(), 2);
        f.backend.onJson(Members, ChatFixture::ok(QJsonArray{QJsonObject{{"userId", 7}, {"createUser", 7}},
                                                             QJsonObject{{"userId", 9}}}));
        await(f.chat.getChatGroupMembers());
        QCOMPARE(f.chat.memberList()->count(), 2); // the previous list stays
    }

    // Text typed and not sent stays with its conversation: switching chats, a restart of the
    // models and another user signing in in between; blank text is no draft.
    void draftsStayWithTheirConversationAndUser()
    {
        ChatFixture f;
        for (const char *g : {"g1", "g2"})
            f.store.updateMsg(*f.row(g, g, 1000));
        // Loads the two cached rows into the conversation list, where draftShown looks them up by
        // group id.
        f.msgs.updateMsgList();
        auto draftShown = [&f](const QString &groupId) {
            auto *list = f.msgs.conversations();
            return list->index(list->indexOf(groupId), 0).data(chat::ConversationListModel::DraftRole).toString();
        };

        await(f.chat.updateChatGroupId("g1"));
        f.chat.setInputText("see you at 8");
        // Switching chats stores the typed text under the chat being left and loads the draft of
        // the one being opened, here none.
        await(f.chat.updateChatGroupId("g2"));
        QCOMPARE(f.chat.inputText(), QString());
        QCOMPARE(draftShown("g1"), QStringLiteral("see you at 8"));
        // Spaces alone are not kept as a draft, so after the next switch g2 shows none. They can
        // still be sent, as sendTextGoesOutAndClearsTheInput shows.
        f.chat.setInputText("   ");
        await(f.chat.updateChatGroupId("g1"));
        QCOMPARE(f.chat.inputText(), QStringLiteral("see you at 8"));
        QCOMPARE(draftShown("g2"), QString());
        await(f.chat.updateChatGroupId("g2"));

        // The models start again over the same settings.
        f.app->drafts()->flush();
        // A second store over the same settings and user stands for the restarted program.
        chat::DraftStore restarted(&f.storage, &f.currentUser);
        QCOMPARE(restarted.drafts(), (QHash<QString, QString>{{"g1", "see you at 8"}}));

        // Another user sees none of them; the first one finds them again.
        f.chat.closeChat();
        // Drafts belong to the user: with 99 signed in, both the conversation list and the store
        // must show none at once, with nothing reloaded by hand.
        f.signIn(SessionUser{99, "bob", "Bob", "", "13800000099"});
        QCOMPARE(draftShown("g1"), QString());
        QVERIFY(f.app->drafts()->drafts().isEmpty());
        f.signIn(SessionUser{Me, "alice", "Alice", "a.png", "13800000001"});
        QCOMPARE(draftShown("g1"), QStringLiteral("see you at 8"));

        // Sent (the input emptied): the draft is gone.
        await(f.chat.updateChatGroupId("g1"));
        // Emptying the input of the open chat removes the draft straight away, without a switch to
        // another chat.
        f.chat.setInputText(QString());
        QCOMPARE(draftShown("g1"), QString());
    }

    // Where "以下为新消息" goes: above the oldest of the messages that were unread at opening,
    // once the pages shown reach it; messages arriving later do not move it.
    void newMessagesMarker_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("more");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("olderPage");
        QTest::addColumn<int>("markedRow"); // -1: no marker
        QTest::newRow("none unread") << 10 << false << 0 << 0 << -1;
        // Row 0 is the newest, so three unread messages fill rows 0 to 2 and the marker belongs to
        // row 2.
        QTest::newRow("3 of 10") << 10 << false << 3 << 0 << 2;
        QTest::newRow("all shown unread") << 10 << false << 10 << 0 << 9;
        // More unread than cached, with nothing further to load: the oldest row there is, 11,
        // takes the marker.
        QTest::newRow("more than cached") << 12 << false << 25 << 0 << 11;
        // The oldest unread message would be row 24, but only rows 0 to 19 are shown and more can
        // be loaded. Marking row 19 would be wrong, so the marker waits.
        QTest::newRow("beyond the page, not loaded") << 20 << true << 25 << 0 << -1;
        // Once the older page is added there are 40 rows, and the 25th from the top, row 24, is
        // marked.
        QTest::newRow("beyond the page, older page loaded") << 20 << true << 25 << 20 << 24;
    }

    // Works on the list model alone, without opening a chat, so that the page sizes and the moment
    // at which the older page arrives are exact.
    void newMessagesMarker()
    {
        QFETCH(int, shown);
        QFETCH(bool, more);
        QFETCH(int, unread);
        QFETCH(int, olderPage);
        QFETCH(int, markedRow);
        ChatFixture f;
        chat::ChatMessageListModel list(&f.currentUser);
        const int total = shown + olderPage;
        QList<std::shared_ptr<store::ChatMsgModel>> newest, older;
        // One falling sequence split in two: with shown = 20 the ids 1000 to 981 make the first
        // page and 980 to 961 the older one, each message 10 ms older than the one before.
        for (int i = 0; i < total; ++i) // newest first
            (i < shown ? newest : older).append(f.message(QString::number(1000 - i), "g1", 9, 100'000 - i * 10));
        // Set before marking, because the marker's place depends on it: with more to load, running
        // out of rows means waiting; without, it means marking the oldest.
        list.setMoreAvailable(more);
        list.reset(newest);
        list.markFirstUnread(unread);
        // An arrival after the opening is newer than everything and does not count.
        list.insert(f.message("2000", "g1", 9, 200'000));
        if (olderPage > 0) {
            // The older page is the last one here, so nothing more is on offer by the time its
            // rows are appended.
            list.setMoreAvailable(false);
            list.append(older);
        }
        QList<int> marked;
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.index(row).data(chat::ChatMessageListModel::FirstUnreadRole).toBool())
                marked.append(row - 1); // rows counted without the arrival on top
        // Comparing the whole list of marked rows also makes sure that there is never a second
        // marker.
        QCOMPARE(marked, markedRow < 0 ? QList<int>{} : QList<int>{markedRow});
    }

    void sendTextGoesOutAndClearsTheInput()
    {
        ChatFixture f;
        open(f, members({7, 9}));
        QVERIFY(f.openSocket());
        f.chat.setInputText("  ");
        QVERIFY(await(f.chat.sendText()));
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        const QJsonObject sent = f.sentChatFrames().first();
        QCOMPARE(sent.value("content").toObject(), (QJsonObject{{"text", "  "}}));
        QCOMPARE(sent.value("chatGroupId").toString(), QStringLiteral("g1"));
        QCOMPARE(sent.value("userId").toInteger(), Me);
        QCOMPARE(sent.value("mobile").toString(), QStringLiteral("13800000001"));
        QCOMPARE(sent.value("groupName").toString(), QStringLiteral("Team"));
        QCOMPARE(sent.value("id").toString(), QString::number(f.clock.nowMs()));
        QCOMPARE(sent.value("platFrom").toInteger(), 1);
        QCOMPARE(f.chat.inputText(), QString());
        // Shown at once as the user's pending line; only the server's echo puts it into the cache.
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        const QString key = sent.value("id").toString() + "_7";
        QCOMPARE(f.chat.messages()->sendState(key), chat::ChatMessageListModel::SendState::Sending);
        QVERIFY(f.store.getChatMsgList("g1", 0).isEmpty());

        // Two sends within one millisecond get different ids.
        f.chat.setInputText("a");
        QVERIFY(await(f.chat.sendText()));
        f.chat.setInputText("b");
        QVERIFY(await(f.chat.sendText()));
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 3, 20000);
        QSet<QString> ids;
        for (const QJsonObject &m : f.sentChatFrames())
            ids.insert(m.value("id").toString());
        QCOMPARE(ids.size(), 3);
    }

    void refusedSends_data()
    {
        QTest::addColumn<QList<qint64>>("memberIds");
        QTest::addColumn<qint64>("groupStatus");
        QTest::addColumn<qint64>("creator");
        QTest::addColumn<bool>("goesOut");
        // What the user is told: nothing where the membership is not (yet) known, the reason
        // where only the owner may send.
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("not a member") << QList<qint64>{9, 12} << qint64(0) << qint64(9) << false << QStringList{};
        QTest::newRow("sending disabled, not the creator")
            << QList<qint64>{7, 9} << qint64(1) << qint64(9) << false << QStringList{"err:仅群主可发言"};
        QTest::newRow("sending disabled, the creator")
            << QList<qint64>{7, 9} << qint64(1) << qint64(7) << true << QStringList{};
        QTest::newRow("member, sending allowed")
            << QList<qint64>{7, 9} << qint64(0) << qint64(9) << true << QStringList{};
    }

    void refusedSends()
    {
        QFETCH(QList<qint64>, memberIds);
        QFETCH(qint64, groupStatus);
        QFETCH(qint64, creator);
        QFETCH(bool, goesOut);
        QFETCH(QStringList, toasts);
        ChatFixture f;
        QJsonArray list;
        for (qint64 id : memberIds)
            list.append(QJsonObject{{"userId", id}, {"createUser", creator}});
        open(f, list, groupStatus, creator);
        QVERIFY(f.openSocket());
        f.chat.setInputText("hello");
        QCOMPARE(await(f.chat.sendText()), goesOut);
        QTest::qWait(100);
        QCOMPARE(f.sentChatFrames().size(), goesOut ? 1 : 0);
        QCOMPARE(f.chat.inputText(), goesOut ? QString() : QStringLiteral("hello"));
        QCOMPARE(f.toasts, toasts);
        QCOMPARE(f.chat.restrictedToOwner(), !toasts.isEmpty());
    }

    void emptyInputSendsNothing()
    {
        ChatFixture f;
        open(f, members({7}));
        QVERIFY(f.openSocket());
        QVERIFY(!await(f.chat.sendText()));
        QTest::qWait(50);
        QVERIFY(f.sentChatFrames().isEmpty());
    }

    // Offline, the message waits in the outbox, shown as sending, and goes out when the
    // connection opens; the input is free at once.
    void sendWhileOfflineWaitsForTheConnection()
    {
        ChatFixture f;
        open(f, members({7, 9}));
        f.chat.setInputText("draft");
        QVERIFY(await(f.chat.sendText()));
        QVERIFY(f.toasts.isEmpty());
        QCOMPARE(f.chat.inputText(), QString());
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        QCOMPARE(f.chat.messages()->index(0).data(chat::ChatMessageListModel::SendStateRole).toInt(),
                 int(chat::ChatMessageListModel::SendState::Sending));
        QVERIFY(f.openSocket());
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(), (QJsonObject{{"text", "draft"}}));
    }

    // Pictures go out in order, half a second apart; one whose upload failed is not sent (the
    // user is told), and the text being typed stays.
    void threeImagesHalfASecondApartInOrder()
    {
        ChatFixture f;
        open(f, members({7, 9}));
        QVERIFY(f.openSocket());
        f.chat.setInputText(QStringLiteral("still typing"));
        const qint64 start = f.clock.nowMs();
        // Not awaited yet: the call runs up to its first wait on the manual clock, so the toast
        // for the empty path and the overlay can be checked while the sending is still in
        // progress.
        auto sending = f.chat.sendImagePaths({"https://img/1.png", "", "https://img/2.png", "https://img/3.png"});
        QCOMPARE(f.toasts, QStringList{"err:图片上传失败，未发送"});
        QVERIFY(f.overlay.isShown());
        // Each picture has its own wait of 500 ms, the first one included: at 499 ms nothing more
        // has gone out, and one more millisecond releases the next.
        for (int n = 1; n <= 3; ++n) {
            f.clock.advance(499);
            QTest::qWait(20);
            QCOMPARE(f.sentChatFrames().size(), n - 1);
            f.clock.advance(1);
            QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), n, 20000);
        }
        // The task is handed over by move, since a QCoro task cannot be copied; awaiting it makes
        // sure the sending has ended before the overlay is checked.
        await(std::move(sending));
        QVERIFY(!f.overlay.isShown());
        const auto frames = f.sentChatFrames();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(frames[i].value("contentType").toInteger(), 2);
            QCOMPARE(frames[i].value("content").toObject(),
                     (QJsonObject{{"fullPath", QStringLiteral("https://img/%1.png").arg(i + 1)}}));
            // The timestamps are start + 500, + 1000 and + 1500. The failed upload takes no turn,
            // otherwise the second picture would go out half a second later.
            QCOMPARE(frames[i].value("timestamp").toInteger(), start + 500 * (i + 1));
        }
        QCOMPARE(frames.size(), 3);
        QCOMPARE(f.chat.inputText(), QStringLiteral("still typing"));
    }

    // What the cache stores for the open chat appears in it once, where its time puts it.
    void storedMessagesReachOnlyTheOpenChat()
    {
        ChatFixture f;
        QAbstractItemModelTester tester(f.chat.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.store.updateChatMsg(*f.message("1", "g1", 9, 1000));
        open(f, members({7, 9}));
        f.chat.getChatMsgList();
        // The spies are set after the first load, so they count only the changes made by the
        // messages stored from here on.
        QSignalSpy inserted(f.chat.messages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(f.chat.messages(), &QAbstractItemModel::modelReset);
        f.store.updateChatMsg(*f.message("2", "other", 9, 2000));
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        f.store.updateChatMsg(*f.message("3", "g1", 9, 3000));
        QCOMPARE(f.chat.messages()->rowCount(), 2);
        QCOMPARE(inserted.size(), 1);
        // rowsInserted carries the parent, the first row and the last row; argument 1 is the first
        // row, here 0 for the newest message.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        // The same message again (a push delivered twice) changes its body, adds no row.
        auto again = f.message("3", "g1", 9, 3000);
        again->content = store::boxValueFromJson(QJsonObject{{"text", "edited"}});
        // The same id gives the same key "3_7", so this is an update of the row already shown.
        f.store.updateChatMsg(*again);
        QCOMPARE(f.chat.messages()->rowCount(), 2);
        QCOMPARE(f.chat.messages()->index(0, 0).data(chat::ChatMessageListModel::TextRole).toString(),
                 QStringLiteral("edited"));
        // A late arrival older than the newest shown goes below it.
        f.store.updateChatMsg(*f.message("0", "g1", 9, 2500));
        // Time 2500 lies between 3000 and 1000, so the new row is number 1 and not the top.
        QCOMPARE(inserted.last().at(1).toInt(), 1);
        // Every change so far came as an insert or an update of single rows. A reset would make
        // views rebuild and lose their position.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f.chat.messages()->index(0, 0).data(chat::ChatMessageListModel::MsgIdRole).toString(),
                 QStringLiteral("3"));
        // An older page that overlaps what arrived meanwhile adds nothing twice.
        for (int i = 10; i < 40; ++i)
            f.store.updateChatMsg(*f.message(QString::number(i), "g1", 9, 100 + i));
        f.chat.getChatMsgList();
        // These arrive after the first page was loaded and push the older messages back by five
        // places in the cache. A page counted from the newest message would then return some rows
        // already shown.
        for (int i = 40; i < 45; ++i)
            f.store.updateChatMsg(*f.message(QString::number(i), "g1", 9, 10'000 + i));
        while (f.chat.messages()->canFetchMore({}))
            f.chat.messages()->fetchMore({});
        QSet<QString> keys;
        for (int r = 0; r < f.chat.messages()->rowCount(); ++r)
            keys.insert(f.chat.messages()->index(r, 0).data(chat::ChatMessageListModel::MsgKeyRole).toString());
        // Three messages from the first part (ids 1, 3 and 0), the 30 older ones and the 5 late
        // ones; the message of the other chat is not among them. As many distinct keys as rows
        // means that no message is shown twice.
        QCOMPARE(f.chat.messages()->rowCount(), 38);
        QCOMPARE(keys.size(), 38);
    }

    // The open chat holds a window of its history: going back drops the newest rows, coming
    // down again reads them anew (and drops the oldest), with no message missing or twice on
    // the way; what arrives meanwhile is counted, not shown, and is there on the way down.
    // Jumps read the window where they land.
    void theOpenChatHoldsAWindowOfItsHistory()
    {
        ChatFixture f;
        QAbstractItemModelTester tester(f.chat.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        constexpr int kTotal = 400;
        for (int i = 0; i < kTotal; ++i)
            f.store.updateChatMsg(*f.message(QString::number(10'000 + i), "g1", 9, 1'000'000 + i * 1000));
        open(f, members({7, 9}));
        test::await(f.chat.openChat("g1", 250)); // 250 unread: the line goes above the 250th newest
        auto *list = f.chat.messages();
        QVERIFY(list->atNewest());
        QSignalSpy unseen(list, &chat::ChatMessageListModel::arrivedUnseen);
        auto idAt = [&](int row) { return list->messages().at(row)->msgId.toInt(); };
        auto contiguous = [&] {
            for (int r = 1; r < list->rowCount(); ++r)
                if (idAt(r) != idAt(r - 1) - 1)
                    return false;
            return true;
        };
        while (list->canFetchMore({}))
            list->fetchMore({});
        QVERIFY(list->rowCount() <= chat::ChatMessageListModel::WindowRows);
        QVERIFY(!list->atNewest());
        QCOMPARE(idAt(list->rowCount() - 1), 10'000); // the oldest
        QVERIFY(contiguous());

        f.store.updateChatMsg(*f.message("20000", "g1", 9, 9'000'000)); // arrives while far back
        QCOMPARE(unseen.count(), 1);
        QVERIFY(!list->contains(QStringLiteral("20000_7")));

        int guard = 0;
        while (!list->atNewest() && ++guard < 100)
            list->fetchNewer();
        QVERIFY(list->atNewest());
        QVERIFY(list->rowCount() <= chat::ChatMessageListModel::WindowRows);
        QCOMPARE(list->messages().first()->msgId, QStringLiteral("20000"));
        QCOMPARE(idAt(1), 10'000 + kTotal - 1);
        for (int r = 2; r < list->rowCount(); ++r)
            QCOMPARE(idAt(r), idAt(r - 1) - 1);
        QVERIFY(list->canFetchMore({}));

        const int oldest = f.chat.showOldest();
        QVERIFY(oldest >= 0);
        QCOMPARE(idAt(oldest), 10'000);
        QVERIFY(!list->atNewest());
        QVERIFY(contiguous());

        // The 250th newest at opening: what arrived later does not move it.
        const int marker = f.chat.showFirstUnread();
        QVERIFY(marker >= 0);
        QCOMPARE(idAt(marker), 10'000 + kTotal - 250);
        QCOMPARE(list->firstUnreadRow(), marker);
        QVERIFY(contiguous());

        QCOMPARE(f.chat.showNewest(), 0);
        QVERIFY(list->atNewest());
        QCOMPARE(list->messages().first()->msgId, QStringLiteral("20000"));

        // An own message written while far back brings the newest page first.
        while (list->canFetchMore({}))
            list->fetchMore({});
        QVERIFY(!list->atNewest());
        f.store.updateChatMsg(*f.message("20001", "g1", 7, 9'100'000));
        QVERIFY(list->insert(f.message("20002", "g1", 7, 9'200'000)));
        QVERIFY(list->atNewest());
        QCOMPARE(list->messages().first()->msgId, QStringLiteral("20002"));
        QCOMPARE(list->messages().at(1)->msgId, QStringLiteral("20001"));
    }

    // A burst reaches the open chat in batches: the first message at once, the rest together a
    // moment later, newest first, each once; a change to a message still waiting (an edit, a
    // late arrival older than what is shown) neither overtakes it nor is lost. The conversation
    // list's changes wait for the same moment.
    void aBurstArrivesInBatches()
    {
        ChatFixture f;
        QAbstractItemModelTester tester(f.chat.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.store.updateChatMsg(*f.message("100", "g1", 9, 100'000));
        open(f, members({7, 9}));
        f.chat.getChatMsgList();
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        QSignalSpy inserted(f.chat.messages(), &QAbstractItemModel::rowsInserted);

        f.store.updateChatMsg(*f.message("101", "g1", 9, 101'000));
        QCOMPARE(f.chat.messages()->rowCount(), 2); // a single message shows at once
        QCoreApplication::processEvents(); // that pass of the event loop is over: the gate closes
        QElapsedTimer sinceShown;
        sinceShown.start();
        for (int i = 102; i < 150; ++i)
            f.store.updateChatMsg(*f.message(QString::number(i), "g1", 9, i * 1000));
        f.store.updateChatMsg(*f.message("50", "g1", 9, 50'000)); // older than every shown one
        auto edited = f.message("120", "g1", 9, 120'000);
        edited->content = store::boxValueFromJson(QJsonObject{{"text", "edited"}});
        if (sinceShown.elapsed() < chat::BurstGate::IntervalMs)
            QCOMPARE(inserted.size(), 1); // all of them wait
        f.store.updateChatMsg(*edited); // shows what waits, then edits it
        QTRY_COMPARE(f.chat.messages()->rowCount(), 51);
        const auto &shown = f.chat.messages()->messages();
        for (int r = 1; r < shown.size(); ++r)
            QVERIFY2(shown.at(r - 1)->timestamp >= shown.at(r)->timestamp, qPrintable(QString::number(r)));
        QCOMPARE(shown.first()->msgId, QStringLiteral("149"));
        QCOMPARE(shown.last()->msgId, QStringLiteral("50"));
        QSet<QString> keys;
        for (const auto &m : shown)
            keys.insert(m->msgKey);
        QCOMPARE(keys.size(), 51);
        const int row120 = int(std::find_if(shown.begin(), shown.end(), [](const auto &m) { return m->msgId == "120"; })
                               - shown.begin());
        QCOMPARE(f.chat.messages()->index(row120, 0).data(chat::ChatMessageListModel::TextRole).toString(),
                 QStringLiteral("edited"));
        // Batched: far fewer inserts than messages (one for the newer ones, one for the older
        // straggler, unless the machine stalled for a whole interval in between).
        QVERIFY2(inserted.size() < 20, qPrintable(QString::number(inserted.size())));
    }

    // The viewer lists only pictures, oldest first, so the text message 2 is left out and message
    // 3 has index 1. Asking for a key that is no picture gives -1.
    void imagesOfTheChatForTheViewer()
    {
        ChatFixture f;
        f.store.updateChatMsg(*f.message("1", "g1", 9, 1000, 2));
        f.store.updateChatMsg(*f.message("2", "g1", 9, 2000, 1));
        f.store.updateChatMsg(*f.message("3", "g1", 9, 3000, 2));
        open(f, members({7, 9}));
        f.chat.getChatMsgList();
        QCOMPARE(f.chat.images()->paths(), (QStringList{"https://img/1.png", "https://img/3.png"}));
        f.chat.enlargeImg("3_7");
        QCOMPARE(f.chat.images()->index(), 1);
        f.chat.enlargeImg("2_7");
        QCOMPARE(f.chat.images()->index(), -1);
    }

    void viewerArrowsStayWithinTheImages_data()
    {
        QTest::addColumn<QString>("openedOn");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("indexes"); // imgIndex after each step
        // Pictures 1, 3 and 4 have the indexes 0, 1 and 2. Opened on "3_7" at 1, a step forward
        // gives 2, the next stays at 2 and a step back gives 1.
        QTest::newRow("next, next at the end, previous") << "3_7" << QList<int>{+1, +1, -1} << QList<int>{2, 2, 1};
        QTest::newRow("previous at the start") << "1_7" << QList<int>{-1, +1} << QList<int>{0, 1};
        // Message 2 does not exist, so the viewer starts at -1: a step back stays there and a step
        // forward reaches the first picture, 0.
        QTest::newRow("opened on a missing image") << "2_7" << QList<int>{-1, +1} << QList<int>{-1, 0};
    }

    void viewerArrowsStayWithinTheImages()
    {
        QFETCH(QString, openedOn);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, indexes);
        ChatFixture f;
        for (int i = 1; i <= 4; ++i)
            if (i != 2)
                f.store.updateChatMsg(*f.message(QString::number(i), "g1", 9, i * 1000, 2));
        open(f, members({7, 9}));
        f.chat.getChatMsgList();
        QCOMPARE(f.chat.images()->paths().size(), 3);
        f.chat.enlargeImg(openedOn);
        for (int i = 0; i < steps.size(); ++i) {
            // The target index is computed from the current one, as an arrow button would; keeping
            // it within the pictures is left to updateImgIndex.
            f.chat.images()->updateImgIndex(f.chat.images()->index() + steps[i]);
            QCOMPARE(f.chat.images()->index(), indexes[i]);
        }
    }

    void sendAllowed_data()
    {
        QTest::addColumn<qint64>("groupStatus");
        QTest::addColumn<qint64>("creator");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("sending open") << qint64(0) << qint64(9) << true;
        QTest::newRow("disabled, not the creator") << qint64(1) << qint64(9) << false;
        QTest::newRow("disabled, the creator") << qint64(1) << qint64(7) << true;
    }

    void sendAllowed()
    {
        QFETCH(qint64, groupStatus);
        QFETCH(qint64, creator);
        QFETCH(bool, allowed);
        ChatFixture f;
        // Created before the chat opens, because the change happens while it is opening.
        QSignalSpy changed(&f.chat, &chat::ChatPageModel::sendAllowedChanged);
        open(f, members({7, 9}), groupStatus, creator);
        QTRY_COMPARE(f.chat.sendAllowed(), allowed);
        // Expected in every row, also in the one that ends with sending not allowed.
        QVERIFY(!changed.isEmpty());
    }

    // One message per case, each viewed as user 7: an own text, a red envelope, the receipt saying
    // that bob took the user's envelope, and the notice that the other person is not a friend.
    // Each role is also checked on a message it must not apply to.
    void rolesThatKnowTheUser()
    {
        ChatFixture f;
        QAbstractItemModelTester tester(f.chat.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto own = f.message("1", "g1", Me, 1000);
        auto envelope = f.message("2", "g1", 9, 2000, 7);
        auto receipt = f.message("3", "g1", 9, 3000, 7);
        // The envelope and its receipt share content type 7; the message type, 0 for a notice, is
        // what tells them apart.
        receipt->messageType = 0;
        receipt->content = store::boxValueFromJson(
            QJsonObject{{"receiveUserId", 9}, {"receiveUser", "bob"}, {"fromUserId", Me}, {"fromUserName", "alice"}});
        auto notFriends = f.message("4", "g1", 9, 4000, 1);
        notFriends->messageType = 0;
        // The receipt is a notice as well, so the message type alone cannot decide whether to
        // offer a friend request; only this notice must.
        notFriends->content = store::boxValueFromJson(QJsonObject{{"text", "对方不是你的好友"}, {"code", "440"}});
        for (const auto &m : {own, envelope, receipt, notFriends})
            f.store.updateChatMsg(*m);
        open(f, members({7, 9}));
        f.chat.getChatMsgList();
        const auto *list = f.chat.messages();
        // Finds a row by message id, since the newest message comes first and row numbers do not
        // follow the ids. Inside this test it hides the file's at() for times.
        auto at = [&](const QString &id, int role) {
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->index(r).data(chat::ChatMessageListModel::MsgIdRole).toString() == id)
                    return list->index(r).data(role);
            return QVariant();
        };
        using L = chat::ChatMessageListModel;
        QCOMPARE(at("1", L::IsOwnRole).toBool(), true);
        QCOMPARE(at("2", L::IsOwnRole).toBool(), false);
        QCOMPARE(at("2", L::PlaceholderTextRole).toString(), QStringLiteral("收到红包，请在手机上查看"));
        QCOMPARE(at("1", L::PlaceholderTextRole).toString(), QString());
        QCOMPARE(at("3", L::ReceiptTextRole).toString(), QStringLiteral("bob领取了你的"));
        QCOMPARE(at("2", L::ReceiptTextRole).toString(), QString());
        QCOMPARE(at("4", L::OffersFriendApplyRole).toBool(), true);
        QCOMPARE(at("3", L::OffersFriendApplyRole).toBool(), false);
    }

    // The creator is 9, so the ban applies to user 7. A pushed status must match the open chat's
    // id before it has any effect.
    void groupStatusChangeDisablesSending()
    {
        ChatFixture f;
        open(f, members({7, 9}), 0, 9);
        QVERIFY(!f.chat.sendDisabled());
        f.chat.applyGroupStatus("other", true); // pushed for a chat that is not open
        QVERIFY(!f.chat.sendDisabled());
        f.chat.applyGroupStatus("g1", true);
        QVERIFY(f.chat.sendDisabled());
        QVERIFY(f.chat.currentChat()->chatGroupStatus);
        QVERIFY(!f.store.getMessage("g1")->chatGroupStatus); // the cache learns it from the server
    }

    // A full disk under the data folder (a file size limit of nothing: every append refused,
    // as the operating system refuses it) while messages are pushed into the open chat and
    // another one, the user's own echo among them: told once, every message shown and
    // counted, none lost, and all written once the disk takes writes again.
    void fullDiskLosesNoPushedMessage()
    {
        ChatFixture f;
        open(f, members({7, 9}));
        QVERIFY(f.openSocket());
        auto frameOf = [&](const QString &id, const QString &group, qint64 sender) {
            const QJsonObject message{{"id", id},
                                      {"chatGroupId", group},
                                      {"userId", sender},
                                      {"meFlag", sender == Me},
                                      {"userName", sender == Me ? "alice" : "bob"},
                                      {"userAvatar", ""},
                                      {"messageType", 1},
                                      {"contentType", 1},
                                      {"timestamp", f.clock.nowMs() + id.mid(1).toLongLong()},
                                      {"platFrom", 1},
                                      {"showTimeFlag", false},
                                      {"groupName", group == "g1" ? "Team" : "Other"},
                                      {"groupType", 1},
                                      {"memberCounts", 3},
                                      {"groupAvatar", ""},
                                      {"mobile", ""},
                                      {"content", QJsonObject{{"text", "hello " + id}}}};
            return QString::fromUtf8(
                QJsonDocument(QJsonObject{{"code", "Chatting"}, {"message", message}}).toJson(QJsonDocument::Compact));
        };
        QStringList keys;
        {
            struct Limit
            {
                rlimit old{};
                Limit()
                {
                    getrlimit(RLIMIT_FSIZE, &old);
                    std::signal(SIGXFSZ, SIG_IGN);
                    rlimit none = old;
                    none.rlim_cur = 0;
                    setrlimit(RLIMIT_FSIZE, &none);
                }
                ~Limit() { setrlimit(RLIMIT_FSIZE, &old); }
            } full;
            for (int i = 1; i <= 20; ++i) {
                const QString id = QStringLiteral("m%1").arg(i);
                const QString group = i % 4 == 0 ? "g2" : "g1";
                f.backend.wsSendToAll(frameOf(id, group, i == 10 ? Me : 9));
                keys.append(id + "_7");
            }
            QTRY_COMPARE_WITH_TIMEOUT(f.store.unwrittenMessages(), 20, 20000);
        }
        QCOMPARE(f.toasts.count("err:磁盘空间不足，消息无法保存到本地"), 1);
        QCOMPARE(f.chat.messages()->rowCount(), 15);
        QCOMPARE(f.store.getMessage("g2")->unReadNum, QStringLiteral("5"));
        QCOMPARE(f.store.getChatMsgList("g1", 0).size(), 15);
        for (const QString &key : std::as_const(keys))
            QVERIFY2(!f.store.boxes().chatMsg->contains(key), qPrintable(key));

        // Room again: the next retry writes every one of them, once.
        f.clock.advance(store::LocalStoreManager::RetryWriteMs);
        QCOMPARE(f.store.unwrittenMessages(), 0);
        for (const QString &key : std::as_const(keys))
            QVERIFY2(f.store.boxes().chatMsg->contains(key), qPrintable(key));
        QCOMPARE(f.chat.messages()->rowCount(), 15);
        QCOMPARE(f.store.getMessage("g2")->unReadNum, QStringLiteral("5"));
        QCOMPARE(f.toasts.count("err:磁盘空间不足，消息无法保存到本地"), 1);
    }

    // Removed from the open group (told by a push) or refused its information later: the chat
    // stays readable, sends nothing, and stays so after a restart until the server gives the
    // group's information again.
    void closedGroupIsReadOnly()
    {
        ChatFixture f;
        // The creator is again someone else, and user 7 starts as a member who may send, so any
        // later refusal comes from the group being closed.
        open(f, members({7, 9}), 0, 9);
        QVERIFY(f.openSocket());
        QVERIFY(f.chat.sendAllowed());
        QSignalSpy closedChanged(&f.chat, &chat::ChatPageModel::closedChanged);

        QJsonObject pushed{
            {"id", "s1"},
            {"chatGroupId", "g1"},
            {"userId", 9},
            {"meFlag", false},
            {"userName", "bob"},
            {"userAvatar", ""},
            {"messageType", 0},
            {"contentType", 1},
            {"timestamp", f.clock.nowMs()},
            {"platFrom", 1},
            {"showTimeFlag", false},
            {"groupName", "Team"},
            {"groupType", 1},
            {"memberCounts", 2},
            {"groupAvatar", ""},
            {"mobile", ""},
            {"content", QJsonObject{{"text", "你已被移出群聊"}, {"sysMsgType", "deleteMember"}, {"memberId", Me}}}};
        // The frame is handed straight to the push handler, so its effect on the closed state can
        // be checked on the next line. The memberId in its content equals the signed-in user,
        // which makes it a removal of this user rather than news about someone else.
        f.push.handleFrame(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"code", "Chatting"}, {"message", pushed}}).toJson()));
        QCOMPARE(f.chat.closedReason(), QStringLiteral("removed"));
        QVERIFY(!closedChanged.isEmpty());
        QVERIFY(!f.chat.sendAllowed());
        QTRY_COMPARE_WITH_TIMEOUT(f.chat.messages()->rowCount(), 1, 20000); // the line is shown
        f.chat.setInputText("still here?");
        // The socket is open, so the refusal comes from the closed group and not from the
        // connection; the text stays in the input.
        QVERIFY(!await(f.chat.sendText()));
        QCOMPARE(f.chat.inputText(), QStringLiteral("still here?"));

        // Kept per user across a restart of the models.
        chat::ClosedGroups again(&f.storage, &f.currentUser);
        QCOMPARE(again.reason("g1"), QStringLiteral("removed"));

        // Opening it again: the server refuses its information; no toast each time.
        f.backend.onJson(GroupInfo, QJsonObject{{"code", 403}, {"message", "你不是该群成员"}});
        f.backend.onJson(Members, QJsonObject{{"code", 403}, {"message", "你不是该群成员"}});
        // Empties the list so that the check below sees only toasts caused by the two refused
        // requests.
        f.toasts.clear();
        await(f.chat.getChatGroupInfo());
        await(f.chat.getChatGroupMembers());
        QVERIFY(f.toasts.isEmpty());
        QCOMPARE(f.chat.closedReason(), QStringLiteral("removed"));

        // Added back: the server gives the information again and the chat opens.
        f.backend.onJson(GroupInfo,
                         ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0, "2025-12-06 10:00:00", 0, 9)));
        // Only the group information is asked for again, while the members reply is still a
        // refusal: a successful information reply is enough to clear the closed state.
        await(f.chat.getChatGroupInfo());
        QCOMPARE(f.chat.closedReason(), QString());
        QVERIFY(f.chat.sendAllowed());
    }

    // No push was received, so the closed state comes from the server's answer alone: code 404 for
    // a group gives "dismissed", where the previous test had "removed" with 403.
    void dismissedWhileAwayIsFoundOnOpening()
    {
        ChatFixture f;
        f.store.updateMsg(*f.row("g2", "Gone", 42));
        f.backend.onJson(GroupInfo, QJsonObject{{"code", 404}, {"message", "群聊不存在"}});
        f.backend.onJson(Members, QJsonObject{{"code", 404}, {"message", "群聊不存在"}});
        await(f.chat.updateChatGroupId("g2"));
        QTRY_COMPARE_WITH_TIMEOUT(f.chat.closedReason(), QStringLiteral("dismissed"), 20000);
        // Waits for the members request as well, since its refusal could also raise a toast and
        // the check below must not run too early.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count(Members), 1, 20000);
        QVERIFY(f.toasts.isEmpty());
        QVERIFY(!f.chat.sendAllowed());
        // A one-to-one chat refused is only a refusal.
        f.store.updateMsg(*f.row("p1", "Pat", 43, "0", false, false, 0, 2));
        await(f.chat.updateChatGroupId("p1"));
        // Still the same 404 reply, but p1 has group type 0. The refusal is then shown as a toast
        // and does not mark the chat as closed.
        QTRY_COMPARE_WITH_TIMEOUT(f.toasts.size(), 1, 20000);
        QCOMPARE(f.chat.closedReason(), QString());
    }

    void createSingleChatWithAFriend()
    {
        ChatFixture f;
        f.backend.onJson("/corvale/imChatGroup/createSingleChat", ChatFixture::ok(QJsonObject{{"groupId", "s1"}}));
        f.backend.onJson(GroupInfo,
                         ChatFixture::ok(ChatFixture::groupInfo("s1", "", 0, 0, "2025-12-06 10:00:00", 0, 7, 2, 9)));
        f.store.updateContactsList(test::ListedFriend{.friendId = 9,
                                                      .userName = "bob",
                                                      .realName = "Bob",
                                                      .mobile = "13800000002",
                                                      .friendName = "Bob",
                                                      .letter = "B"});
        // The id the server named is the contact's chat; opening it is the caller's.
        QCOMPARE(await(f.chat.createSingleChat("bob", 9, Me)), QStringLiteral("s1"));
        const QJsonObject body = f.backend.requests("/corvale/imChatGroup/createSingleChat").first().json();
        QCOMPARE(body, (QJsonObject{{"friendName", "bob"}, {"fromUser", 9}, {"toUser", 7}}));
        QCOMPARE(f.store.getContactsInfoId(9)->chatGroupId, QStringLiteral("s1"));
        QCOMPARE(f.store.getMessage("s1")->groupName, QStringLiteral("Bob"));
        QCOMPARE(f.chat.chatGroupId(), QString());
        QVERIFY(!f.overlay.isShown());
    }

    void createSingleChatRefused()
    {
        ChatFixture f;
        f.backend.onJson("/corvale/imChatGroup/createSingleChat", QJsonObject{{"code", 500}, {"message", "不是好友"}});
        QCOMPARE(await(f.chat.createSingleChat("bob", 9, Me)), QString());
        QCOMPARE(f.toasts, QStringList{"err:不是好友"});
        QVERIFY(!f.overlay.isShown());
        QCOMPARE(f.chat.chatGroupId(), QString());
    }

    void friendDialogs()
    {
        ChatFixture f;
        QStringList opened;
        QObject::connect(&f.chat, &chat::ChatPageModel::friendProfileRequested,
                         [&](const QString &mobile) { opened.append("profile " + mobile); });
        QObject::connect(&f.chat, &chat::ChatPageModel::friendApplyRequested,
                         [&](qint64 id) { opened.append("apply " + QString::number(id)); });
        f.store.updateContactsList(test::ListedFriend{.friendId = 9,
                                                      .userName = "bob",
                                                      .realName = "Bob",
                                                      .mobile = "13800000002",
                                                      .friendName = "Bob",
                                                      .letter = "B"});
        f.chat.goFriendInfo(Me);
        f.chat.goFriendInfo(12);
        f.chat.goFriendInfo(9);
        f.chat.sendFriendApply(); // no other person known yet
        f.backend.onJson(GroupInfo,
                         ChatFixture::ok(ChatFixture::groupInfo("s1", "", 0, 0, "2025-12-06 10:00:00", 0, 7, 2, 12)));
        await(f.chat.updateChatGroupId("s1"));
        f.chat.sendFriendApply();
        QCOMPARE(opened, (QStringList{"profile 13800000002", "apply 12"}));
    }
};

// The models run without a window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(ChatPageModelTest)
#include "tst_chatpagemodel.moc"

// MsgPageModel over a real cache and the loopback backend: the order of rows, the badge,
// the search filter, row moves instead of resets, the catch-up after sign-in with its
// failure cases, and opening conversations.
#include "ChatFixture.h"

#include "chat/ChatMessageListModel.h"
#include "chat/ChatSetPageModel.h"
#include "core/TimeFormat.h"

#include <QAbstractItemModelTester>

using namespace quorix;
using namespace quorix::test;

namespace {

const QString GroupList = QStringLiteral("/corvale/imChatGroup/getMyChatGroupList");
const QString History = QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId");
const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

// Reads the ids through the role, in row order. It takes the abstract model type so that the full
// list and the search filter can be checked in the same way.
QStringList shownIds(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids.append(model.index(i, 0).data(chat::ConversationListModel::GroupIdRole).toString());
    return ids;
}

} // namespace

class MsgPageModelTest : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        // Each row: id, pinned, muted, time.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first") << QStringList{"a,0,0,1", "b,0,0,3", "c,0,0,2"} << QStringList{"b", "c", "a"};
        QTest::newRow("pinned before newer") << QStringList{"a,1,0,1", "b,0,0,9"} << QStringList{"a", "b"};
        QTest::newRow("muted after older") << QStringList{"a,0,1,9", "b,0,0,1"} << QStringList{"b", "a"};
        // All three sort keys meet here. Pinned rows come first, muted rows sink within their
        // block, and time decides last: p (time 1) stands above pm (time 8) because pm is muted,
        // and m is last although its time 10 is the newest.
        QTest::newRow("two pinned, one muted")
            << QStringList{"x,0,0,9", "pm,1,1,8", "p,1,0,1", "m,0,1,10"} << QStringList{"p", "pm", "x", "m"};
    }

    void order()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        ChatFixture f;
        // The tester is attached before any row exists, so it checks the model's signals and
        // indexes during the first fill too, and reports a breach as a test failure.
        QAbstractItemModelTester tester(f.msgs.conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString &rowText : rows) {
            const QStringList p = rowText.split(',');
            // The id also serves as the name, and the unread count is "0" throughout, so only
            // pinned, muted and time can affect the order.
            f.store.updateMsg(*f.row(p[0], p[0], p[3].toLongLong(), "0", p[1] == "1", p[2] == "1"));
        }
        f.msgs.updateMsgList();
        QCOMPARE(shownIds(*f.msgs.conversations()), expected);
    }

    void badge_data()
    {
        QTest::addColumn<QStringList>("rows"); // unread,muted
        QTest::addColumn<int>("total");
        QTest::newRow("unmuted five") << QStringList{"5,0"} << 5;
        QTest::newRow("muted five counts nothing") << QStringList{"5,1"} << 0;
        // Muted rows are left out of the sum: 5 + 0 + 0 + 2 = 7.
        QTest::newRow("mixed") << QStringList{"5,0", "5,1", "0,0", "2,0"} << 7;
        QTest::newRow("nothing unread") << QStringList{"0,0", "0,1"} << 0;
    }

    void badge()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, total);
        ChatFixture f;
        int i = 0;
        for (const QString &rowText : rows) {
            const QStringList p = rowText.split(',');
            // The counter gives each row its own id and time. With a shared id, a later row would
            // replace an earlier one in the store and the sum would come out too small.
            ++i;
            f.store.updateMsg(*f.row(QString::number(i), "r", i, p[0], false, p[1] == "1"));
        }
        f.msgs.updateMsgList();
        QCOMPARE(f.msgs.unreadTotal(), total);
        // The home badge must carry the same number as the model. Both are read right after
        // updateMsgList, without running the event loop, so the badge has to follow within that
        // call.
        QCOMPARE(f.home.messageBadge(), total);
    }

    void searchFilter()
    {
        ChatFixture f;
        QAbstractItemModelTester tester(f.msgs.filtered(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.store.updateMsg(*f.row("1", "Abc", 3));
        f.store.updateMsg(*f.row("2", "xAB", 2));
        f.store.updateMsg(*f.row("3", "a b", 1));
        f.msgs.updateMsgList();
        // The search is trimmed and ignores case, so "  ab " finds "Abc" and "xAB". The blank
        // inside a name still counts, which is why "a b" does not match.
        f.msgs.updateSearchText(QStringLiteral("  ab "));
        QCOMPARE(shownIds(*f.msgs.filtered()), (QStringList{"1", "2"}));
        // Clearing the search must bring back all three rows without another updateMsgList.
        f.msgs.updateSearchText(QString());
        QCOMPARE(f.msgs.filtered()->rowCount(), 3);
    }

    // One arriving message takes one row out and puts it on top: no reset and no layout change,
    // on the list and on the search filter the views read (which would rebuild every row).
    void arrivingMessageMovesOneRowWithoutReset()
    {
        ChatFixture f;
        QAbstractItemModelTester tester(f.msgs.conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filterTester(f.msgs.filtered(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 4; ++i)
            f.store.updateMsg(*f.row(QString::number(i), "g" + QString::number(i), i * 1000));
        f.msgs.updateMsgList();
        QCOMPARE(shownIds(*f.msgs.conversations()), (QStringList{"4", "3", "2", "1"}));

        QSignalSpy resets(f.msgs.filtered(), &QAbstractItemModel::modelReset);
        QSignalSpy layouts(f.msgs.filtered(), &QAbstractItemModel::layoutChanged);
        QSignalSpy removes(f.msgs.filtered(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(f.msgs.filtered(), &QAbstractItemModel::rowsInserted);
        f.showMenu("contacts"); // not looking at the list: the message counts as unread
        f.store.updateChatMsg(*f.message("900", "1", 9, 99'000));
        f.msgs.flushPending();
        QCOMPARE(shownIds(*f.msgs.filtered()), (QStringList{"1", "4", "3", "2"}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
        QCOMPARE(removes.size(), 1);
        QCOMPARE(inserts.size(), 1);
        // A number for the screens, though the cache keeps it as text.
        QCOMPARE(f.msgs.conversations()->index(0, 0).data(chat::ConversationListModel::UnReadNumRole), QVariant(1));
        QCOMPARE(f.msgs.unreadTotal(), 1);

        // A burst is shown at once, when it has been handled: one change for many messages.
        for (int i = 0; i < 50; ++i)
            f.store.updateChatMsg(*f.message(QString::number(1000 + i), QString::number(2 + i % 3), 9, 100'000 + i));
        QCOMPARE(shownIds(*f.msgs.filtered()), (QStringList{"1", "4", "3", "2"})); // not yet
        QTRY_COMPARE(f.msgs.unreadTotal(), 51);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
        QVERIFY(inserts.size() <= 4);

        // A message for a conversation not listed yet is one inserted row.
        const int before = int(inserts.size());
        f.store.updateChatMsg(*f.message("901", "new", 9, 200'000));
        f.msgs.flushPending();
        QCOMPARE(inserts.size(), before + 1);
        QCOMPARE(shownIds(*f.msgs.conversations()).first(), QStringLiteral("new"));
        QCOMPARE(resets.size(), 0);
    }

    void catchUpFetchesOnlyGroupsWithUnreadMessages()
    {
        ChatFixture f;
        f.showMenu("contacts");
        f.store.updateMsg(*f.row("g2", "Quiet", 1)); // known, nothing new
        f.backend.onJson(GroupList, ChatFixture::ok(QJsonArray{ChatFixture::groupInfo("g1", "Team", 1, 3),
                                                               ChatFixture::groupInfo("g2", "Quiet", 1, 0)}));
        f.backend.onJson(History, ChatFixture::ok(QJsonArray{ChatFixture::history("m3", 9, "2025-12-06 10:02:00"),
                                                             ChatFixture::history("m2", 9, "2025-12-06 10:01:00"),
                                                             ChatFixture::history("m1", 9, "2025-12-06 10:00:00")}));
        await(f.msgs.getMyChatGroupList());
        QVERIFY(!f.msgs.loading());
        QCOMPARE(f.backend.count(History), 1);
        const QJsonObject body = f.backend.requests(History).first().json();
        QCOMPARE(body, (QJsonObject{{"groupId", "g1"}, {"pageNum", 1}, {"pageSize", 3}}));
        QCOMPARE(f.backend.requests(GroupList).first().json(), (QJsonObject{{"pageNumber", 1}, {"pageSize", 500}}));

        const auto page = f.store.getChatMsgList("g1", 0);
        QCOMPARE(page.size(), 3);
        QCOMPARE(f.store.getMessage("g1")->unReadNum, QStringLiteral("3"));
        QCOMPARE(f.store.getMessage("g1")->lastMsgContent, QStringLiteral("hist"));
        QCOMPARE(f.store.getMessage("g2")->unReadNum, QStringLiteral("0"));
        QTRY_COMPARE(f.msgs.unreadTotal(), 3); // with the list's next batch

        // Running it again stores nothing twice and counts nothing twice.
        await(f.msgs.getMyChatGroupList());
        QCOMPARE(f.store.getChatMsgList("g1", 0).size(), 3);
        QCOMPARE(f.store.getMessage("g1")->unReadNum, QStringLiteral("3"));
    }

    // A new profile (or another device's chats): a conversation the cache has never seen, all
    // read, is listed, and its latest page is kept as read so that opening it shows something.
    void catchUpListsConversationsNewToTheCacheAsRead()
    {
        ChatFixture f;
        f.showMenu("contacts");
        f.backend.onJson(GroupList, ChatFixture::ok(QJsonArray{ChatFixture::groupInfo("g9", "Old friends", 1, 0)}));
        f.backend.onJson(History, ChatFixture::ok(QJsonArray{ChatFixture::history("o2", 9, "2025-12-06 09:02:00"),
                                                             ChatFixture::history("o1", 9, "2025-12-06 09:01:00")}));
        await(f.msgs.getMyChatGroupList());
        // With nothing unread there is no count to use as a page size, so a full page of 20 is
        // requested.
        QCOMPARE(f.backend.requests(History).first().json(),
                 (QJsonObject{{"groupId", "g9"}, {"pageNum", 1}, {"pageSize", 20}}));
        QVERIFY(f.store.getMessage("g9"));
        QCOMPARE(f.store.getMessage("g9")->groupName, QStringLiteral("Old friends"));
        QCOMPARE(f.store.getMessage("g9")->unReadNum, QStringLiteral("0"));
        // Both messages are stored although the unread count stays 0: filling the cache from
        // history must not mark anything as new.
        QCOMPARE(f.store.getChatMsgList("g9", 0).size(), 2);
        QCOMPARE(f.msgs.unreadTotal(), 0);
        QVERIFY(shownIds(*f.msgs.conversations()).contains("g9"));

        // Known from now on: the next catch-up costs no history request.
        await(f.msgs.getMyChatGroupList());
        QCOMPARE(f.backend.count(History), 1);
    }

    // After a dropped connection: nothing unread on the server (read on another device, or
    // the row already copied from the server), but its last message is not in the cache — the
    // pages go back until they reach what the cache holds.
    void catchUpFetchesWhatWasMissedWhileAway()
    {
        ChatFixture f;
        // The cache holds only m1 of g1. The server names m25 as the last message, so m2 to m25
        // are missing although the unread count is 0.
        f.store.updateChatMsg(*f.message("m1", "g1", 9, 1000));
        QJsonObject group = ChatFixture::groupInfo("g1", "Team", 1, 0);
        // toObject returns a copy, so the changed inner object has to be put back into the group.
        // Without that step the reply would keep its former msgId.
        QJsonObject ref = group["imGroupMessageRef"].toObject();
        ref["msgId"] = "m25";
        group["imGroupMessageRef"] = ref;
        QJsonObject quiet = ChatFixture::groupInfo("g2", "Quiet", 1, 0);
        QJsonObject quietRef = quiet["imGroupMessageRef"].toObject();
        quietRef["msgId"] = "q1";
        quiet["imGroupMessageRef"] = quietRef;
        // The last message of g2 is already cached, so g2 missed nothing and must not cause a
        // request.
        f.store.updateChatMsg(*f.message("q1", "g2", 9, 500));
        f.backend.onJson(GroupList, ChatFixture::ok(QJsonArray{group, quiet}));
        // Page 1 holds m25 down to m6, a full 20 messages, and page 2 holds m5 down to m1. The
        // minute is padded to two digits, so message 5 gets 10:05:00 and the time stays readable.
        QJsonArray page1, page2;
        for (int i = 25; i > 5; --i)
            page1.append(ChatFixture::history("m" + QString::number(i), 9,
                                              QStringLiteral("2025-12-06 10:%1:00").arg(i, 2, 10, QChar('0'))));
        for (int i = 5; i >= 1; --i)
            page2.append(ChatFixture::history("m" + QString::number(i), 9,
                                              QStringLiteral("2025-12-06 10:%1:00").arg(i, 2, 10, QChar('0'))));
        f.backend.onJson(History, ChatFixture::ok(page1));
        // Holding the history path stops the catch-up at its request, which gives the test time to
        // change the reply between page 1 and page 2.
        f.backend.hold(History);
        // The running task is kept rather than awaited here: awaiting it now would never end,
        // because its history request is held until the release below.
        auto catchUp = f.msgs.getMyChatGroupList();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.release(History);
        f.backend.hold(History); // the next page waits for its own answer
        // Page 2 replaces the reply only after page 1 has been released. Set earlier, it could
        // answer the first request, and m6 to m25 would be missing.
        f.backend.onJson(History, ChatFixture::ok(page2));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.release(History);
        await(std::move(catchUp));
        // Page 1 was all new, page 2 reached m1: two requests, only for the group that missed something.
        QCOMPARE(f.backend.count(History), 2);
        for (const auto &r : f.backend.requests(History))
            QCOMPARE(r.json().value("groupId").toString(), QStringLiteral("g1"));
        // The second request must ask for page 2; repeating page 1 would bring nothing new and
        // never reach m1.
        QCOMPARE(f.backend.requests(History).last().json().value("pageNum").toInt(), 2);
        // Adds up three cache pages, so the check does not depend on all messages fitting on one
        // page. The sum is 25 and not 26, because m1 was cached before and comes again on page 2.
        int stored = 0;
        for (int p = 0; p < 3; ++p)
            stored += int(f.store.getChatMsgList("g1", p).size());
        QCOMPARE(stored, 25);
    }

    // A conversation 3,000 messages behind (newer than the one message the cache holds) is read
    // back to that message, whatever the unread count and the server's page cap, in requests
    // bounded by what is missing; the other conversation's newest page comes before its second
    // page. Beyond the server's unread count the messages were read elsewhere.
    void catchUpReadsThousandsBackToTheCache_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("requests");
        // 500 a page (the cap): six full pages, the seventh reaches the cached one.
        QTest::newRow("all unread") << 3000 << 7;
        // Read on another device: 20, 20, 40, 80, 160, 320, then 320 a page.
        QTest::newRow("read elsewhere") << 0 << 14;
        QTest::newRow("some unread") << 45 << 12;
    }

    void catchUpReadsThousandsBackToTheCache()
    {
        QFETCH(int, unread);
        QFETCH(int, requests);
        constexpr int Missing = 3000;
        ChatFixture f;
        f.showMenu("contacts");
        f.store.updateMsg(*f.row("g1", "Busy", 1));
        store::MessageMerge asRead;
        asRead.read = true;
        f.store.updateChatMsg(*f.message("m0", "g1", 9, 1'700'000'000'000), asRead);
        const QDateTime base = QDateTime::fromString("2025-12-06 08:00:00", "yyyy-MM-dd HH:mm:ss");
        // The server's history of g1, newest first: m3000 … m1, then the cached m0.
        QJsonArray busy;
        for (int i = Missing; i >= 0; --i)
            busy.append(
                ChatFixture::history("m" + QString::number(i), 9, base.addSecs(i).toString("yyyy-MM-dd HH:mm:ss")));
        QJsonObject busyGroup = ChatFixture::groupInfo("g1", "Busy", 1, unread);
        QJsonObject ref = busyGroup["imGroupMessageRef"].toObject();
        ref["msgId"] = "m3000";
        busyGroup["imGroupMessageRef"] = ref;
        f.backend.onJson(GroupList,
                         ChatFixture::ok(QJsonArray{busyGroup, ChatFixture::groupInfo("g2", "Small", 1, 1)}));
        f.backend.onRequest(History, [busy](const TestBackend::Request &r) {
            const QJsonObject body = r.json();
            const qint64 size = std::clamp<qint64>(body.value("pageSize").toInteger(), 0, 500);
            const qint64 from = (body.value("pageNum").toInteger() - 1) * size;
            QJsonArray page;
            if (body.value("groupId").toString() == QLatin1String("g1")) {
                for (qint64 i = from; i < std::min<qint64>(from + size, busy.size()); ++i)
                    page.append(busy.at(i));
            } else if (from == 0) {
                page.append(ChatFixture::history("s1", 9, "2025-12-06 07:00:00"));
            }
            return TestBackend::Reply{200, QJsonDocument(ChatFixture::ok(page)).toJson(QJsonDocument::Compact)};
        });
        await(f.msgs.getMyChatGroupList());
        QVERIFY(!f.msgs.loading());

        for (int i = 0; i <= Missing; ++i)
            QVERIFY2(f.store.hasChatMsg("m" + QString::number(i) + "_7"), qPrintable(QString::number(i)));
        QCOMPARE(f.store.getMessage("g1")->unReadNum, QString::number(unread));
        QVERIFY(f.store.hasChatMsg("s1_7"));

        const auto pages = f.backend.requests(History);
        int forBusy = 0;
        for (const auto &r : pages)
            forBusy += r.json().value("groupId").toString() == QLatin1String("g1") ? 1 : 0;
        QCOMPARE(forBusy, requests);
        QCOMPARE(pages.size(), requests + 1);
        QCOMPARE(pages.at(1).json().value("groupId").toString(), QStringLiteral("g2"));
    }

    void catchUpKeepsCachedRedEnvelopes()
    {
        ChatFixture f;
        // The last argument makes this a message of content type 7, and its cached content records
        // the state "taken".
        auto envelope = f.message("r1", "g1", 9, 1000, 7);
        envelope->content = store::boxValueFromJson(QJsonObject{{"state", "taken"}});
        f.store.updateChatMsg(*envelope);
        f.backend.onJson(GroupList, ChatFixture::ok(QJsonArray{ChatFixture::groupInfo("g1", "Team", 1, 1)}));
        f.backend.onJson(History, ChatFixture::ok(QJsonArray{
                                      ChatFixture::history("r1", 9, "2025-12-06 10:02:00", 7, {{"state", "open"}})}));
        await(f.msgs.getMyChatGroupList());
        // The server sends r1 again with the state "open". The cached state has to win, or an
        // envelope already taken would look unopened after each catch-up.
        QCOMPARE(f.store.getChatMsgList("g1", 0).first()->content.member(u"state").toString(), QStringLiteral("taken"));
    }

    void catchUpRefusalShowsTheMessageOnce()
    {
        ChatFixture f;
        f.backend.onJson(GroupList, QJsonObject{{"code", 500}, {"message", "服务繁忙"}});
        await(f.msgs.getMyChatGroupList());
        // Comparing the whole list proves both the text and the number of toasts: a second toast
        // would make the lists differ.
        QCOMPARE(f.toasts, QStringList{"err:服务繁忙"});
        QVERIFY(!f.msgs.loading());
        // A refused group list ends the catch-up, so no history may be requested.
        QCOMPARE(f.backend.count(History), 0);
    }

    // A conversation whose time cannot be read is left out; the others are caught up.
    void badTimeSkipsOnlyThatGroup()
    {
        ChatFixture f;
        f.backend.onJson(GroupList, ChatFixture::ok(QJsonArray{ChatFixture::groupInfo("g1", "A", 1, 1),
                                                               ChatFixture::groupInfo("g2", "B", 1, 1, "yesterday"),
                                                               ChatFixture::groupInfo("g3", "C", 1, 1)}));
        f.backend.onJson(History, ChatFixture::ok(QJsonArray{ChatFixture::history("h1", 9, "2025-12-06 10:00:00")}));
        QSignalSpy loading(&f.msgs, &chat::MsgPageModel::loadingChanged);
        await(f.msgs.getMyChatGroupList());
        QCOMPARE(f.backend.count(History), 2);
        QCOMPARE(f.backend.requests(History).first().json().value("groupId").toString(), QStringLiteral("g1"));
        QCOMPARE(f.backend.requests(History).last().json().value("groupId").toString(), QStringLiteral("g3"));
        QVERIFY(!f.store.getMessage("g2"));
        QVERIFY(!f.msgs.loading());
        QCOMPARE(loading.size(), 2);
    }

    void badHistoryTimeMergesNothingOfThatGroup()
    {
        ChatFixture f;
        f.backend.onJson(GroupList, ChatFixture::ok(QJsonArray{ChatFixture::groupInfo("g1", "A", 1, 2)}));
        // Only h2 has an unreadable time, while h1 is well formed. Nothing may be stored, so the
        // times of a page are checked before any of its messages is merged.
        f.backend.onJson(History, ChatFixture::ok(QJsonArray{ChatFixture::history("h2", 9, "10 o'clock"),
                                                             ChatFixture::history("h1", 9, "2025-12-06 10:00:00")}));
        await(f.msgs.getMyChatGroupList());
        QVERIFY(f.store.getChatMsgList("g1", 0).isEmpty());
        QVERIFY(!f.msgs.loading());
    }

    // "清空聊天记录", then the catch-up of a reconnection, then a restart: what was cleared stays
    // out of the cache, the open chat and the row's preview, whatever the server still holds
    // (read or unread there); a message after the clear shows, also one in the clear's second.
    void clearedHistoryStaysCleared_data()
    {
        QTest::addColumn<qint64>("unread"); // on the server, at the catch-up
        QTest::newRow("read elsewhere") << qint64(0);
        QTest::newRow("unread on the server") << qint64(3);
    }
    void clearedHistoryStaysCleared()
    {
        QFETCH(qint64, unread);
        auto serverGroup = [](qint64 unreadNum, const QString &lastId, const QString &lastTime) {
            QJsonObject g = ChatFixture::groupInfo("g1", "Team", 1, unreadNum, lastTime);
            QJsonObject ref = g["imGroupMessageRef"].toObject();
            ref["msgId"] = lastId;
            g["imGroupMessageRef"] = ref;
            return g;
        };
        const QString t1 = "2025-12-06 10:01:00", t2 = "2025-12-06 10:02:00";
        QJsonArray before{ChatFixture::history("m3", 9, t2), ChatFixture::history("m2", 9, t2),
                          ChatFixture::history("m1", 9, t1)};
        auto f = std::make_unique<ChatFixture>();
        // Pushed: the sender's clock, to the millisecond; the server's history says whole seconds.
        f->store.updateChatMsg(*f->message("m1", "g1", 9, TimeFormat::stringToTimestampMs(t1) + 400));
        f->store.updateChatMsg(*f->message("m2", "g1", 9, TimeFormat::stringToTimestampMs(t2) + 300));
        f->store.updateChatMsg(*f->message("m3", "g1", 9, TimeFormat::stringToTimestampMs(t2) + 400));
        f->backend.onJson(GroupInfo, ChatFixture::ok(serverGroup(0, "m3", t2)));
        f->backend.onJson(Members, ChatFixture::ok(QJsonArray{}));
        await(f->chat.updateChatGroupId("g1"));
        f->chat.getChatMsgList();
        QCOMPARE(f->chat.messages()->rowCount(), 3);

        f->app->chatSet()->clearMsg();
        auto previewShown = [](ChatFixture &c) {
            const int row = c.msgs.conversations()->indexOf("g1");
            return row < 0 ? QStringLiteral("(no row)")
                           : c.msgs.conversations()
                                 ->index(row)
                                 .data(chat::ConversationListModel::LastMsgContentRole)
                                 .toString();
        };
        auto clearedEverywhere = [&](ChatFixture &c) {
            c.msgs.flushPending();
            QVERIFY(c.store.getChatMsgList("g1", 0).isEmpty());
            QVERIFY(c.store.getMessage("g1"));
            QCOMPARE(c.store.getMessage("g1")->lastMsgContent, QString());
            QCOMPARE(previewShown(c), QString());
            QCOMPARE(c.chat.messages()->rowCount(), 0);
        };
        clearedEverywhere(*f);

        // Reconnected: the catch-up finds the server's last message missing from the cache.
        f->backend.onJson(GroupList, ChatFixture::ok(QJsonArray{serverGroup(unread, "m3", t2)}));
        f->backend.onJson(History, ChatFixture::ok(before));
        await(f->msgs.getMyChatGroupList());
        clearedEverywhere(*f);
        // Opening it again copies the server's row, but not its cleared preview; a late push
        // of a cleared message is dropped.
        await(f->chat.getChatGroupInfo());
        f->chat.getChatMsgList();
        QVERIFY(!f->store.updateChatMsg(*f->message("m2", "g1", 9, TimeFormat::stringToTimestampMs(t2) + 300)));
        clearedEverywhere(*f);

        // Restarted on the same cache and settings.
        const auto marks = f->storage.setting(store::ClearMarks::keyFor(Me));
        QVERIFY(marks);
        f->app.reset();
        auto app = makeTestApp(f->backend.baseUrl(), f->backend.wsUrl(), f->dir.path());
        await(app->storage()->setItem(StorageService::UserIdKey, QString::number(Me)));
        await(app->storage()->setItem(store::ClearMarks::keyFor(Me), *marks));
        app->currentUser()->set(SessionUser{Me, QStringLiteral("alice"), QStringLiteral("Alice"),
                                            QStringLiteral("a.png"), QStringLiteral("13800000001")});
        auto &store = *app->cache();
        auto &msgs = *app->msgs();
        msgs.updateMsgList();
        await(msgs.getMyChatGroupList());
        await(app->chat()->updateChatGroupId("g1"));
        app->chat()->getChatMsgList();
        msgs.flushPending();
        QVERIFY(store.getChatMsgList("g1", 0).isEmpty());
        QCOMPARE(store.getMessage("g1")->lastMsgContent, QString());
        QCOMPARE(app->chat()->messages()->rowCount(), 0);

        // New messages: one in the clear's second, one later. They show, the cleared ones do not.
        QJsonObject m4 = ChatFixture::history("m4", 9, t2, 1, {{"text", "same second"}});
        QJsonObject m5 = ChatFixture::history("m5", 9, "2025-12-06 10:05:00", 1, {{"text", "later"}});
        f->backend.onJson(
            GroupList, ChatFixture::ok(QJsonArray{serverGroup(unread ? unread + 2 : 0, "m5", "2025-12-06 10:05:00")}));
        f->backend.onJson(History, ChatFixture::ok(QJsonArray{m5, m4, before[0], before[1], before[2]}));
        await(msgs.getMyChatGroupList());
        msgs.flushPending();
        QStringList kept;
        for (const auto &m : store.getChatMsgList("g1", 0))
            kept.append(m->msgId);
        kept.sort();
        QCOMPARE(kept, (QStringList{"m4", "m5"}));
        QCOMPARE(store.getMessage("g1")->lastMsgContent, QStringLiteral("later"));
        QTRY_COMPARE(app->chat()->messages()->rowCount(), 2); // arrivals come in batches
    }

    void goChatOpensTheNoticeRow()
    {
        ChatFixture f;
        f.store.updateMsg(*f.row("SystemNotice", "公告通知", 5, "2", false, false, 3));
        f.msgs.updateMsgList();
        // The row is opened with its 2 unread messages, and opening it sets the stored count to 0.
        await(f.msgs.goChat(f.store.getMessage("SystemNotice")));
        QCOMPARE(f.menuKey(), QStringLiteral("notice"));
        QCOMPARE(f.chatTitle(), QStringLiteral("公告通知"));
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("SystemNotice"));
        QCOMPARE(f.chat.messages()->rowCount(), 0);
        QCOMPARE(f.store.getMessage("SystemNotice")->unReadNum, QStringLiteral("0"));
        // The notice row is opened from the cache alone; it is no group that the backend could be
        // asked about.
        QCOMPARE(f.backend.requests().size(), 0);
    }

    void goChatOpensAGroupWithItsCount()
    {
        ChatFixture f;
        f.store.updateMsg(*f.row("g1", "Team", 5, "4", false, false, 1, 5));
        f.store.updateChatMsg(*f.message("1", "g1", 9, 1000));
        // Both replies must be registered before goChat, which asks for the group and its members
        // while it opens the chat.
        f.backend.onJson("/corvale/imChatGroup/getChatGroupInfo",
                         ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0)));
        // The member list is empty on purpose or not, the "(5)" in the title cannot come from
        // counting this reply.
        f.backend.onJson("/corvale/imChatGroup/getChatGroupMembers", ChatFixture::ok(QJsonArray{}));
        f.msgs.updateMsgList();
        // Starting from another menu makes the later check for "msg" meaningful: goChat itself has
        // to switch the page.
        f.showMenu("contacts");
        await(f.msgs.goChat(f.store.getMessage("g1")));
        QCOMPARE(f.chatTitle(), QStringLiteral("Team(5)"));
        QCOMPARE(f.menuKey(), QStringLiteral("msg"));
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g1"));
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        QCOMPARE(f.store.getMessage("g1")->unReadNum, QStringLiteral("0"));
        // The stored row is already at 0 when goChat ends, but the total is refreshed later, so
        // this check runs the event loop while it waits.
        QTRY_COMPARE(f.msgs.unreadTotal(), 0);
    }
};

// Creates a core application without a GUI. The event loop is needed for the loopback replies and
// the delayed list updates.
QTEST_GUILESS_MAIN(MsgPageModelTest)
#include "tst_msgpagemodel.moc"

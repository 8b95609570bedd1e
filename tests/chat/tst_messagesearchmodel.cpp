// The message search models as the program wires them (AppModels) over a real cache and the
// loopback backend: the first search waits for the index to be built from the event loop; the
// conversation list's search finds messages of every conversation and a chosen hit opens its
// chat with older pages read until the message is there; the chat's search keeps to the open
// chat; messages arriving while hits are shown come in as new rows; deleted messages leave the
// hits.
#include "ChatFixture.h"

#include "chat/ChatMessageListModel.h"
#include "chat/MessageSearchModel.h"

#include <QAbstractItemModelTester>

using namespace quorix;
using namespace quorix::test;

namespace {

const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

QString roleText(const QAbstractItemModel &model, int row, const QByteArray &role)
{
    return model.data(model.index(row, 0), model.roleNames().key(role)).toString();
}

} // namespace

class MessageSearchModelTest : public QObject
{
    Q_OBJECT

private:
    // Team (g1) holds 100 messages, the one with "needle" among the oldest; Club (g2) 5, one of
    // them with "Needle" and older still.
    void fill(ChatFixture &f)
    {
        const qint64 base = f.clock.nowMs() - 1'000'000;
        f.store.updateMsg(*f.row("g1", "Team", base + 200));
        f.store.updateMsg(*f.row("g2", "Club", base + 100));
        const store::MessageMerge read{true, QStringLiteral("p"), std::nullopt};
        for (int i = 0; i < 5; ++i) {
            auto m = f.message(QString::number(500 + i), "g2", 9, base + i);
            m->groupName = QStringLiteral("Club");
            if (i == 1)
                m->content = store::boxValueFromJson(QJsonObject{{"text", "Needle in the club"}});
            f.store.updateChatMsg(*m, read);
        }
        for (int i = 0; i < 100; ++i) {
            auto m = f.message(QString::number(1000 + i), "g1", 9, base + 1000 + i);
            if (i == 3)
                m->content = store::boxValueFromJson(QJsonObject{{"text", "找到这根 needle 了"}});
            f.store.updateChatMsg(*m, read);
        }
        f.msgs.updateMsgList();
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0)));
        f.backend.onJson(Members, ChatFixture::ok(QJsonArray{}));
    }

private slots:
    void globalHitOpensItsChatAtTheMessage()
    {
        ChatFixture f;
        fill(f);
        chat::GlobalSearchModel &global = *f.app->globalSearch();
        QAbstractItemModelTester tester(&global, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // The index is built at the first search, a slice at a time; the search is answered then.
        QSignalSpy ready(f.app->cache(), &store::LocalStoreManager::searchReady);
        f.msgs.updateSearchText(QStringLiteral("NEEDLE"));
        QCOMPARE(global.query(), QStringLiteral("NEEDLE"));
        QVERIFY(global.indexing());
        QCOMPARE(global.count(), 0);
        QTRY_VERIFY(!global.indexing());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(global.count(), 2);
        QCOMPARE(roleText(global, 0, "msgKey"), QStringLiteral("1003_7"));
        QCOMPARE(roleText(global, 0, "conversationName"), QStringLiteral("Team"));
        QCOMPARE(roleText(global, 1, "conversationName"), QStringLiteral("Club"));
        const QString snippet = roleText(global, 0, "snippet");
        const int start = global.data(global.index(0), chat::MessageSearchModel::MatchStartRole).toInt();
        QCOMPARE(snippet.mid(start, 6), QStringLiteral("needle"));

        QSignalSpy focus(&f.chat, &chat::ChatPageModel::messageFocusRequested);
        global.activate(0);
        QTRY_COMPARE_WITH_TIMEOUT(focus.count(), 1, 20000);
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g1"));
        QVERIFY(f.chatTitle().startsWith(QStringLiteral("Team")));
        // The newest 20 were shown first; then the window of rows around the 97th newest was read,
        // not every page down to it.
        const auto &shown = f.chat.messages()->messages();
        QVERIFY(shown.size() <= chat::ChatMessageListModel::WindowRows);
        QVERIFY(!f.chat.messages()->atNewest());
        const int row = focus.first().at(0).toInt();
        QCOMPARE(focus.first().at(1).toString(), QStringLiteral("1003_7"));
        QCOMPARE(shown.at(row)->msgKey, QStringLiteral("1003_7"));

        // Ending the search empties the hits.
        f.msgs.updateSearchText(QString());
        QCOMPARE(global.count(), 0);
    }

    void chatSearchKeepsToTheOpenChat()
    {
        ChatFixture f;
        fill(f);
        chat::ChatSearchModel &inChat = *f.app->chatSearch();
        QAbstractItemModelTester tester(&inChat, QAbstractItemModelTester::FailureReportingMode::QtTest);
        await(f.msgs.goChat(f.store.getMessage("g1")));
        QCOMPARE(inChat.groupId(), QStringLiteral("g1"));
        inChat.prepare();
        QTRY_VERIFY(f.app->cache()->prepareSearch());
        inChat.search(QStringLiteral("needle"));
        QVERIFY(!inChat.indexing());
        QCOMPARE(inChat.count(), 1);
        QCOMPARE(roleText(inChat, 0, "msgKey"), QStringLiteral("1003_7"));
        QSignalSpy focus(&f.chat, &chat::ChatPageModel::messageFocusRequested);
        inChat.activate(0);
        QCOMPARE(focus.count(), 1);
        QVERIFY(f.chat.messages()->contains(QStringLiteral("1003_7")));
        // A message of another chat is not shown here.
        QVERIFY(!f.chat.showMessage(QStringLiteral("501_7")));
        QVERIFY(!f.chat.showMessage(QStringLiteral("nothing_7")));
        // Another chat: the last one's hits go.
        await(f.msgs.goChat(f.store.getMessage("g2")));
        QCOMPARE(inChat.groupId(), QStringLiteral("g2"));
        QCOMPARE(inChat.count(), 0);
        QCOMPARE(inChat.query(), QString());
    }

    void arrivingMessagesComeInAtTheTop()
    {
        ChatFixture f;
        fill(f);
        chat::GlobalSearchModel &global = *f.app->globalSearch();
        QAbstractItemModelTester tester(&global, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.msgs.updateSearchText(QStringLiteral("needle"));
        QTRY_COMPARE(global.count(), 2);
        QSignalSpy inserted(&global, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&global, &QAbstractItemModel::modelReset);
        auto m = f.message(QStringLiteral("2000"), "g2", 9, f.clock.nowMs());
        m->content = store::boxValueFromJson(QJsonObject{{"text", "another NEEDLE"}});
        f.store.updateChatMsg(*m, store::MessageMerge{true, QStringLiteral("p"), std::nullopt});
        // A message without the text changes nothing.
        f.store.updateChatMsg(*f.message(QStringLiteral("2001"), "g2", 9, f.clock.nowMs()),
                              store::MessageMerge{true, QStringLiteral("p"), std::nullopt});
        QTRY_COMPARE(global.count(), 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(roleText(global, 0, "msgKey"), QStringLiteral("2000_7"));
        QCOMPARE(roleText(global, 1, "msgKey"), QStringLiteral("1003_7"));
    }

    // A wider query keeps the rows of the narrower one and adds the others as rows of their own,
    // before and after them.
    void widerQueryAddsRows()
    {
        ChatFixture f;
        fill(f);
        chat::GlobalSearchModel &global = *f.app->globalSearch();
        QAbstractItemModelTester tester(&global, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.msgs.updateSearchText(QStringLiteral("根 needle"));
        QTRY_COMPARE(global.count(), 1);
        QSignalSpy inserted(&global, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&global, &QAbstractItemModel::modelReset);
        f.msgs.updateSearchText(QStringLiteral("needle"));
        QCOMPARE(global.count(), 2);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(roleText(global, 1, "msgKey"), QStringLiteral("501_7"));
    }

    // A message of a conversation the list no longer has (its row deleted, its messages kept)
    // still opens, in a chat of its own.
    void hitWithoutAConversationRowOpens()
    {
        ChatFixture f;
        fill(f);
        auto m = f.message(QStringLiteral("3000"), "g9", 9, f.clock.nowMs());
        m->content = store::boxValueFromJson(QJsonObject{{"text", "a lone needle"}});
        f.store.updateChatMsg(*m, store::MessageMerge{true, QStringLiteral("p"), std::nullopt});
        f.store.boxes().msgList->remove(QStringLiteral("g9_7"));
        QVERIFY(!f.store.getMessage("g9"));
        f.backend.onJson(GroupInfo, QJsonObject{{"code", 404}, {"msg", "群聊不存在"}});
        chat::GlobalSearchModel &global = *f.app->globalSearch();
        f.msgs.updateSearchText(QStringLiteral("lone needle"));
        QTRY_COMPARE(global.count(), 1);
        QSignalSpy focus(&f.chat, &chat::ChatPageModel::messageFocusRequested);
        global.activate(0);
        QTRY_COMPARE_WITH_TIMEOUT(focus.count(), 1, 20000);
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g9"));
    }

    void deletedMessagesLeaveTheHits()
    {
        ChatFixture f;
        fill(f);
        chat::GlobalSearchModel &global = *f.app->globalSearch();
        f.msgs.updateSearchText(QStringLiteral("needle"));
        QTRY_COMPARE(global.count(), 2);
        f.store.deleteMessagesByGroupId(QStringLiteral("g2"));
        QCOMPARE(global.count(), 1);
        f.app->endSession();
        QCOMPARE(global.count(), 0);
    }
};

QTEST_GUILESS_MAIN(MessageSearchModelTest)
#include "tst_messagesearchmodel.moc"

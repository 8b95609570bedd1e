// Message search over real box files: a table of Chinese and Latin queries, messages deleted and
// changed after the index was built, another user signing in, the index's answers checked
// against a plain walk over every message on random data, also when the box changes between
// the steps of building it, and the build from the event loop.

#include "CacheFixtures.h"

#include "store/local/LocalStoreManager.h"
#include "store/records/ChatCodes.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix::store;
using testing::chatMsg;
using namespace Qt::StringLiterals;

namespace {

// One fixed merge setting for the writes in this file, so that what a test sees depends on the
// messages and their order of writing, not on how they were merged.
MessageMerge readMerge() {
    return MessageMerge{true, QStringLiteral("preview"), std::nullopt};
}

// Keeps the order of the hits, so comparing the result with an expected list checks the sorting as
// well as the set of messages found.
QStringList idsOf(const QList<MessageHit> &hits) {
    QStringList ids;
    for (const MessageHit &h : hits)
        ids.append(h.msgId);
    return ids;
}

// The plain meaning of a search: every message of the owner, in time order, newest first.
QStringList scan(LocalStoreManager &store, const QString &query, const QString &groupId, int limit) {
    // Spaces around the query don't count. A blank query has to leave early, because contains()
    // with an empty string is true for any text and would return the whole box.
    const QString q = query.trimmed();
    if (q.isEmpty())
        return {};
    struct Found {
        qint64 timestamp;
        QString key, id;
    };
    std::vector<Found> found;
    const Box *box = store.boxes().chatMsg;
    for (const BoxKey &key : box->keys()) {
        // The cast gives null for a record that is not a chat message, and the next check skips
        // it. That check reads the owner from the store at the time of the call, so the walk
        // follows a change of user. An empty groupId means all conversations.
        auto m = std::dynamic_pointer_cast<const ChatMsgModel>(box->get(key).toRecord());
        if (!m || m->userId != store.getCurrentUserId() || (!groupId.isEmpty() && m->groupId != groupId))
            continue;
        // The text comes from the same function the index class offers, so the walk checks how
        // text is found, not which messages count as searchable. The latter is covered by the
        // fixed ids expected in finds().
        const QString text = MessageSearchIndex::searchableText(m->messageType, m->contentType,
                                                                m->content.member(u"text").toString());
        if (!text.isEmpty() && text.contains(q, Qt::CaseInsensitive))
            found.push_back({m->timestamp, key.toString(), m->msgId});
    }
    // Equal times are settled by the key, compared as a string and descending: "9_7" comes before
    // "10_7". The random tests do produce equal times, so without this rule the two lists could
    // differ in order alone.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.key > b.key;
    });
    // The limit is applied after sorting, so it is the oldest hits that are dropped.
    QStringList ids;
    for (const Found &f : found)
        if (ids.size() < limit)
            ids.append(f.id);
    return ids;
}

} // namespace

// Each test, and each data row, works on a new store filled by init(). Tests sign in another user
// just by assigning m_userId, which the store reads through the callback it was given.
class TestMessageSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_store, so it is destroyed after it: the store's callback reads this
    // string.
    QString m_userId = QStringLiteral("7");
    std::unique_ptr<LocalStoreManager> m_store;

    // Writes through updateChatMsg, as a normal change would. The owner is stored in the message
    // and is independent of m_userId. The time is left to the fixture, and the tests rely on
    // higher ids being later: id 10 is expected at 1765000000010.
    void add(const QString &id, const QString &group, const QString &text, qint64 owner = 7,
             qint64 contentType = 1, qint64 messageType = 1) {
        auto m = chatMsg(id, group, owner, 9, contentType, text);
        m->messageType = messageType;
        m_store->updateChatMsg(*m, readMerge());
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        // The directory is shared by the whole run, so the function name and data tag form the
        // path. Otherwise one data row would open the box files of the row before.
        m_store->init(m_dir.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction()) +
                      QString::fromLatin1(QTest::currentDataTag()));
        // An earlier test may have ended with user 8 signed in.
        m_userId = QStringLiteral("7");
        add(QStringLiteral("1"), QStringLiteral("g1"), QStringLiteral("今天天气真好"));
        add(QStringLiteral("2"), QStringLiteral("g1"), QStringLiteral("我们明天去北京吃烤鸭"));
        add(QStringLiteral("3"), QStringLiteral("g2"), QStringLiteral("Hello World"));
        add(QStringLiteral("4"), QStringLiteral("g2"), QStringLiteral("hello世界, HELLO again"));
        // This message and the next contain 天气 but are an image and a system line. The searches
        // for 天气 expect neither of them.
        add(QStringLiteral("5"), QStringLiteral("g1"), QStringLiteral("天气图"), 7, ImageContent);
        add(QStringLiteral("6"), QStringLiteral("g1"), QStringLiteral("天气系统"), 7, TextContent,
            SystemLine);
        // The user is switched together with the owner, so that message 7 is written as user 8
        // would write it.
        m_userId = QStringLiteral("8");
        add(QStringLiteral("7"), QStringLiteral("g1"), QStringLiteral("天气不错"), 8);
        m_userId = QStringLiteral("7");
    }
    void cleanup() { m_store.reset(); }

    void finds_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("ids");
        // Left empty, which searches all conversations.
        const QString all;
        QTest::newRow("chinese word") << u"天气"_s << all << QStringList{u"1"_s};
        QTest::newRow("chinese in the middle") << u"明天去"_s << all << QStringList{u"2"_s};
        // Messages 5, 6 and 7 contain 天 as well, but are left out for their type or owner. Of the
        // remaining two, the later one comes first.
        QTest::newRow("single chinese character") << u"天"_s << all << QStringList{u"2"_s, u"1"_s};
        QTest::newRow("single character once") << u"京"_s << all << QStringList{u"2"_s};
        QTest::newRow("latin part of a word") << u"llo"_s << all << QStringList{u"4"_s, u"3"_s};
        QTest::newRow("latin upper case") << u"HELLO"_s << all << QStringList{u"4"_s, u"3"_s};
        QTest::newRow("latin lower case") << u"world"_s << all << QStringList{u"3"_s};
        QTest::newRow("single latin letter") << u"W"_s << all << QStringList{u"3"_s};
        // Matches inside "hello世界", across the change of script and in the other case.
        QTest::newRow("latin and chinese") << u"LO世"_s << all << QStringList{u"4"_s};
        QTest::newRow("across punctuation") << u"界, h"_s << all << QStringList{u"4"_s};
        // Message 1 contains 天天 and 天气 but not 气好, so sharing some pairs with the query must not
        // be enough for a hit.
        QTest::newRow("pairs present, text absent") << u"天天气好"_s << all << QStringList{};
        QTest::newRow("no hit") << u"上海"_s << all << QStringList{};
        QTest::newRow("spaces around") << u"  天气 "_s << all << QStringList{u"1"_s};
        QTest::newRow("empty") << u"  "_s << all << QStringList{};
        QTest::newRow("in one conversation") << u"天"_s << u"g1"_s << QStringList{u"2"_s, u"1"_s};
        QTest::newRow("not in that conversation") << u"天"_s << u"g2"_s << QStringList{};
        QTest::newRow("unknown conversation") << u"天"_s << u"g9"_s << QStringList{};
    }
    void finds() {
        QFETCH(QString, query);
        QFETCH(QString, group);
        QFETCH(QStringList, ids);
        QCOMPARE(idsOf(m_store->searchMessages(query, group)), ids);
    }

    void hitCarriesSnippetAndPlace() {
        // Twenty characters and a space precede the match, enough for the snippet to be cut at the
        // front, and a line break follows it.
        add(QStringLiteral("10"), QStringLiteral("g3"),
            QStringLiteral("一二三四五六七八九十一二三四五六七八九十 Quorix 搜索\n第二行"));
        const auto hits = m_store->searchMessages(QStringLiteral("quorix"));
        QCOMPARE(hits.size(), 1);
        const MessageHit &h = hits.first();
        QCOMPARE(h.groupId, QStringLiteral("g3"));
        // The key joins the message id and its owner.
        QCOMPARE(h.msgKey, QStringLiteral("10_7"));
        QCOMPARE(h.timestamp, 1765000000010);
        // matchStart counts within the snippet, including the leading ellipsis, not within the
        // full message. The snippet keeps the message's own case although the query was in lower
        // case.
        QCOMPARE(h.snippet.mid(h.matchStart, h.matchLength), QStringLiteral("Quorix"));
        QVERIFY(h.snippet.startsWith(QChar(0x2026)));
        QVERIFY(!h.snippet.contains(QLatin1Char('\n')));
    }

    void followsChangesAfterBuilt() {
        // Searching first gets the index built, so the changes below have to reach an index that
        // already exists.
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))), QStringList{QStringLiteral("1")});
        // Added after the index was built.
        add(QStringLiteral("20"), QStringLiteral("g2"), QStringLiteral("明天天气怎么样"));
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))),
                 (QStringList{QStringLiteral("20"), QStringLiteral("1")}));
        // A message that takes a new body is found by its new text only, once.
        auto changed =
            chatMsg(QStringLiteral("20"), QStringLiteral("g2"), 7, 9, 1, QStringLiteral("改成了下雨"));
        // Same id and owner, so this replaces the stored message instead of adding a second one.
        m_store->updateChatMsg(*changed, readMerge());
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))), QStringList{QStringLiteral("1")});
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("下雨"))), QStringList{QStringLiteral("20")});
        // The earlier word comes back in a new body: the message must be found by it again, and
        // listed once.
        changed->content = BoxValue::fromMap({{BoxValue("text"), BoxValue(QStringLiteral("天气又好了"))}});
        m_store->updateChatMsg(*changed, readMerge());
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))),
                 (QStringList{QStringLiteral("20"), QStringLiteral("1")}));
        // Deleted messages are gone.
        m_store->deleteMessagesByGroupId(QStringLiteral("g1"));
        // Messages 1 and 2 were in g1. Message 20 is in g2 and stays.
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天"))), QStringList{QStringLiteral("20")});
        m_store->clearAllMessages();
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天"))), QStringList{});
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("hello"))), QStringList{});
    }

    void anotherUserSignsIn() {
        // Searches as user 7 first, so that the switch below happens with an index for the wrong
        // user in place. Nothing but m_userId tells the store of the change.
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("不错"))), QStringList{});
        m_userId = QStringLiteral("8");
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))), QStringList{QStringLiteral("7")});
        QVERIFY(m_store->searchIndexBytes() > 0);
    }

    void limitAndOrder() {
        for (int i = 100; i < 160; ++i)
            add(QString::number(i), QStringLiteral("g%1").arg(i % 3), QStringLiteral("第%1条 ping").arg(i));
        // Sixty messages match, ids 100 to 159. With a limit of 25 the newest are kept, from 159
        // down to 159 - 24 = 135.
        const auto hits = m_store->searchMessages(QStringLiteral("PING"), QString(), 25);
        QCOMPARE(hits.size(), 25);
        QCOMPARE(hits.first().msgId, QStringLiteral("159"));
        QCOMPARE(hits.last().msgId, QStringLiteral("135"));
        QCOMPARE(m_store->searchMessages(QStringLiteral("ping"), QString(), 100000).size(), 60);
    }

    void buildsFromTheEventLoop() {
        // Both spies are attached before the build is asked for, so no signal can be missed.
        QSignalSpy building(m_store.get(), &LocalStoreManager::searchIndexBuilding);
        QSignalSpy ready(m_store.get(), &LocalStoreManager::searchReady);
        // False means the index isn't ready yet. The build goes on only while the event loop runs,
        // which QTRY_COMPARE sees to as it waits.
        QVERIFY(!m_store->prepareSearch());
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(building.last().at(0).toDouble(), 1.0);
        QVERIFY(m_store->prepareSearch());
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))), QStringList{QStringLiteral("1")});
        // Another user: built anew for them.
        m_userId = QStringLiteral("8");
        QVERIFY(!m_store->prepareSearch());
        // The spy still holds the signal of the first build, hence two.
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(idsOf(m_store->searchMessages(QStringLiteral("天气"))), QStringList{QStringLiteral("7")});
    }

    // Built in the smallest steps while messages are stored, changed and deleted between them
    // (times out of order and equal, entries freed and reused, the box cleared once): once
    // ready, the index answers as the walk does, and keeps doing so.
    void buildsWhileTheBoxChanges() {
        // The fixed seed lets a failing run be repeated in the same build.
        QRandomGenerator rng(20261216);
        int next = 1000;
        // About one message in eight belongs to user 8 and one in ten is an image, so the index
        // also has to pass over entries that must not be found. An id can be stored for both
        // owners, under two different keys.
        auto store = [&](const QString &id, const QString &text) {
            auto m = chatMsg(id, QStringLiteral("r%1").arg(rng.bounded(4)), rng.bounded(8) == 0 ? 8 : 7, 9,
                             rng.bounded(10) == 0 ? ImageContent : TextContent, text);
            m->timestamp = 1765000000000 + rng.bounded(20000);
            m_store->updateChatMsg(*m, readMerge());
        };
        auto randomText = [&] {
            QString s;
            for (int i = 0, n = 1 + int(rng.bounded(10)); i < n; ++i)
                s.append(QStringLiteral("天气好的人aAbBc ").at(int(rng.bounded(12))));
            return s;
        };
        // Enough messages for the sort to merge runs.
        for (int i = 0; i < 9000; ++i)
            store(QString::number(next++), randomText());
        // An index separate from the store's own, over the same box, so that the test can drive
        // its steps by hand. Its owner, 7, is also the signed-in user, which scan() goes by.
        MessageSearchIndex index(m_store->boxes().chatMsg, 7);
        int steps = 0;
        bool cleared = false;
        // A deadline of zero has already expired, so each call does as little as it can before
        // returning false, leaving many gaps for changes.
        while (!index.build(QDeadlineTimer(0))) {
            ++steps;
            // Out of 100: 40 store a new message, 35 store an id used before, 2 delete a group,
            // and 77 clears the box once. The rest change nothing, so some steps follow each other
            // directly.
            const int op = int(rng.bounded(100));
            if (op < 40)
                store(QString::number(next++), randomText());
            else if (op < 75)
                store(QString::number(1000 + int(rng.bounded(next - 1000))), randomText());
            else if (op < 77)
                m_store->deleteMessagesByGroupId(QStringLiteral("r%1").arg(rng.bounded(4)));
            else if (op == 77 && !cleared && steps > 150) {
                // Waiting for more than 150 steps lets the clearing hit an index that is partly
                // built.
                m_store->clearAllMessages();
                cleared = true;
            }
        }
        // Makes sure the run really had many steps and a clearing in between. A build that
        // finished at once would pass the comparisons without testing any of this.
        QVERIFY2(steps > 200 && cleared, qPrintable(QString::number(steps)));
        const auto check = [&] {
            for (const QString &query : {u"天气"_s, u"a"_s, u"AB"_s, u"好的"_s, u"人 b"_s, u"c"_s})
                for (const QString &group : {QString(), u"r1"_s})
                    QCOMPARE(idsOf(index.search(query, group, 60)), scan(*m_store, query, group, 60));
        };
        check();
        // A failing QCOMPARE inside the lambda returns from the lambda only, so the test has to
        // stop here itself.
        if (QTest::currentTestFailed())
            return;
        // Deleted messages stored again at another time are found where they now belong.
        m_store->deleteMessagesByGroupId(QStringLiteral("r2"));
        // build() isn't called again: the finished index has to take in these writes on its own.
        for (int i = 0; i < 300; ++i)
            store(QString::number(1000 + int(rng.bounded(next - 1000))), randomText());
        check();
    }

    // Random messages, random changes and random queries over a small alphabet (so that most
    // queries hit and candidates often fail the check): the index answers as the walk does.
    void matchesPlainScan() {
        QRandomGenerator rng(20261215);
        const QString alphabet = QStringLiteral("天气好的人aAbBc ");
        auto randomText = [&](int minLen, int maxLen) {
            QString s;
            // Both ends are included: randomText(1, 4) gives 1 + 0 to 3 characters.
            const int n = minLen + int(rng.bounded(maxLen - minLen + 1));
            for (int i = 0; i < n; ++i)
                s.append(alphabet.at(int(rng.bounded(int(alphabet.size())))));
            return s;
        };
        // Starts well above the ids used by init(), so those messages are not overwritten.
        int next = 1000;
        for (int round = 0; round < 3000; ++round) {
            const int op = int(rng.bounded(100));
            if (op < 70) {
                // Times out of order too (history read later) and sometimes equal.
                const qint64 kind = rng.bounded(10) == 0 ? ImageContent : TextContent;
                auto m = chatMsg(QString::number(next++), QStringLiteral("r%1").arg(rng.bounded(5)), 7, 9,
                                 kind, randomText(1, 12));
                // Some two thousand messages share 3000 possible times, so equal times are common
                // and the order by key gets tested.
                m->timestamp = 1765000000000 + rng.bounded(3000);
                m_store->updateChatMsg(*m, readMerge());
            } else if (op < 85 && next > 1000) {
                // The condition above keeps the range from being empty. Before the first message
                // is added, such a draw falls through to the deletion, which then has nothing to
                // remove.
                const QString id = QString::number(1000 + int(rng.bounded(next - 1000)));
                // The replacement carries group r0 and the fixture's time for that id, so more
                // than the text can change.
                auto m = chatMsg(id, QStringLiteral("r0"), 7, 9, 1, randomText(1, 12));
                m_store->updateChatMsg(*m, readMerge());
            } else if (op < 87) {
                m_store->deleteMessagesByGroupId(QStringLiteral("r%1").arg(rng.bounded(5)));
            } else if (op < 90) {
                // Messages go on being written for user 7 while user 8 is signed in, so the index
                // must be right again after switching back.
                m_userId = m_userId == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7");
            } else {
                // The alphabet contains a space, so a query can be blank or have spaces at its
                // ends. Both sides must treat that alike.
                const QString query = randomText(1, 4);
                const QString group =
                    rng.bounded(3) == 0 ? QStringLiteral("r%1").arg(rng.bounded(5)) : QString();
                const int limit = 1 + int(rng.bounded(60));
                QCOMPARE(idsOf(m_store->searchMessages(query, group, limit)),
                         scan(*m_store, query, group, limit));
            }
        }
    }
};

// Runs with a core application: the event loop that buildsFromTheEventLoop needs is there, and no
// display is required.
QTEST_GUILESS_MAIN(TestMessageSearch)
#include "tst_messagesearch.moc"

// Two headless client cores (connection, push handling, cache, conversation list, open chat)
// signed in as two demo users against the real devserver: one-to-one and group messages with
// their echo, images, a connection the server cuts, and a burst of 1,000 messages.
#include "ApiClient.h"
#include "Await.h"
#include "DevServerProcess.h"
#include "ManualClock.h"
#include "TestApp.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "core/CurrentUser.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "notify/LocalNotificationService.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

namespace {

// Stands in for the desktop notifier: show() keeps the title alone, in call order, so a test can
// read who was announced last with titles.last() or check that nothing was announced at all.
class RecordingSink : public NotificationSink
{
public:
    QStringList titles;
    QCoro::Task<void> init(NotificationRegistration) override { co_return; }
    void show(qint64, const QString &title, const QString &, const QString &) override { titles.append(title); }
};

// One signed-in client without screens, wired as the program wires it.
struct ClientCore
{
    // Declared before app and so destroyed after it: the directory the app was built on outlives
    // the app.
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app;
    RecordingSink *notifier = new RecordingSink;
    SessionUser me;
    QStringList arrived; // msgIds in the order the cache announced them

    // These accessors dereference app, which is null until signIn() has logged in, so they may be
    // used only after signIn() has returned true.
    chat::ChatPageModel &chat() const { return *app->chat(); }
    chat::MsgPageModel &msgs() const { return *app->msgs(); }
    store::LocalStoreManager &store() const { return *app->cache(); }
    WebSocketManager &socket() const { return *app->socket(); }
    StorageService &storage() const { return *app->storage(); }

    // Logs in over REST with the plain client, then builds the app, stores the token and user, and
    // opens the socket last. Returns false when the login is refused or the socket is not open
    // within 30 seconds.
    bool signIn(ApiClient &client, const QString &mobile, const DevServerProcess &server)
    {
        const auto login =
            client.post(QStringLiteral("/corvale/sys/login"), {{"mobile", mobile}, {"password", "quorix123"}});
        if (login.code != 200)
            return false;
        app = test::makeTestApp(QUrl(server.baseUrl()), QUrl(server.wsUrl()), dir.path());
        app->setNotificationSink(notifier);
        // Not looking at the conversation list: what arrives counts as unread.
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuContacts);
        // The token goes to two places: into storage, where initTestCase() reads it back for its
        // own REST calls, and into the app's API service on the next line.
        test::await(storage().setItem(StorageService::TokenKey, login.data["token"].toString()));
        app->api()->setToken(login.data["token"].toString());
        test::await(app->userInfo()->updateUserInfo(login.data["userInfo"].toObject().toVariantMap()));
        me = *app->currentUser()->user();
        // Connected before the socket, so messages delivered right after it opens are recorded
        // too. The lambda captures this, so a ClientCore must stay at its address while its app
        // lives.
        QObject::connect(app->cache(), &store::LocalStoreManager::messageAdded, app.get(),
                         [this](const store::Shared<store::ChatMsgModel> &m) { arrived.append(m->msgId); });
        test::await(socket().connect());
        return QTest::qWaitFor([this] { return socket().isOpen(); }, 30000);
    }

    // Counts the copies of a message instead of stopping at the first: 0 means absent, 1 stored
    // once, 2 a duplicate. Pages are read from 0 until one comes back empty.
    int stored(const QString &groupId, const QString &msgId) const
    {
        int n = 0;
        for (int page = 0;; ++page) {
            const auto list = store().getChatMsgList(groupId, page);
            if (list.isEmpty())
                return n;
            for (const auto &m : list)
                n += m->msgId == msgId ? 1 : 0;
        }
    }
};

} // namespace

// Qt Test runs the slots in the order they are declared, and they share both clients, so open
// chats, unread counts and generated ids carry over from one test to the next.
class E2eChatTest : public QObject
{
    Q_OBJECT

private:
    test::ManualClock clock{1'765'000'000'000};
    DevServerProcess server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<ClientCore> a;
    std::unique_ptr<ClientCore> b;
    QString single;
    QString group;

private slots:
    void initTestCase()
    {
        // Installed before either client is built, so both run on the manual clock from the start.
        Clock::setInstance(&clock);
        QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
        client = std::make_unique<ApiClient>(server.baseUrl());
        a = std::make_unique<ClientCore>();
        b = std::make_unique<ClientCore>();
        QVERIFY(a->signIn(*client, "13800000001", server));
        QVERIFY(b->signIn(*client, "13800000003", server));

        // The one-to-one chat of the two friends, and a group both are in.
        auto groupsOf = [&](ClientCore &c) {
            const QString token = test::await(c.storage().getItem(StorageService::TokenKey)).value_or(QString());
            return client
                ->post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                       {{"pageNumber", 1}, {"pageSize", 500}}, token)
                .data.toArray();
        };
        const QString tokenA = test::await(a->storage().getItem(StorageService::TokenKey)).value_or(QString());
        single = client
                     ->post(QStringLiteral("/corvale/imChatGroup/createSingleChat"),
                            {{"friendName", b->me.userName}, {"fromUser", b->me.id}, {"toUser", a->me.id}}, tokenA)
                     .data["groupId"]
                     .toString();
        QVERIFY(!single.isEmpty());
        // B's groups of type 1 are collected first, so the loop over A's list can pick one that
        // both are in.
        QSet<QString> groupsOfB;
        for (const QJsonValue &g : groupsOf(*b))
            if (g["imGroup"]["groupType"].toInteger() == 1)
                groupsOfB.insert(g["imGroup"]["groupId"].toString());
        // There is no break, so the last group that fits wins. The status is checked on A's row
        // only.
        for (const QJsonValue &g : groupsOf(*a))
            if (g["imGroup"]["groupType"].toInteger() == 1 && groupsOfB.contains(g["imGroup"]["groupId"].toString())
                && g["imGroup"]["groupStatus"].toInteger() == 0)
                group = g["imGroup"]["groupId"].toString();
        QVERIFY2(!group.isEmpty(), "the demo data has no group shared by the two users");
    }

    void cleanupTestCase()
    {
        // Both clients go while the manual clock is still installed; it is a member of this class
        // and must not be left as the instance afterwards.
        a.reset();
        b.reset();
        Clock::setInstance(nullptr);
    }

    void oneToOneTextAndImage()
    {
        test::await(a->chat().updateChatGroupId(single));
        a->chat().getChatMsgList();
        // The demo data may already hold unread messages, so the counts below are checked as a
        // difference from this one.
        const int before = b->msgs().unreadTotal();
        a->chat().setInputText(QStringLiteral("你好"));
        QVERIFY(test::await(a->chat().sendText()));
        // The id generator's last value is the id of the message just sent, so it has to be read
        // before the next send.
        const QString textId = QString::number(a->chat().sender()->idGenerator().last());
        QTRY_COMPARE_WITH_TIMEOUT(b->stored(single, textId), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(a->stored(single, textId), 1, 30000);
        QCOMPARE(a->arrived.count(textId), 1); // the own echo, once
        QVERIFY(a->notifier->titles.isEmpty());
        QCOMPARE(b->notifier->titles.last(), a->me.userName);
        QCOMPARE(b->store().getMessage(single)->lastMsgContent, QStringLiteral("你好"));
        QTRY_COMPARE(b->msgs().unreadTotal(), before + 1); // with the list's next batch

        // Started but not awaited yet: the manual clock does not move by itself, so awaiting
        // before the advance below could wait forever.
        auto sending = a->chat().sendImagePaths({server.baseUrl() + "/corvale/file/get/x.png"});
        clock.advance(chat::ChatPageModel::ImageGapMs);
        test::await(std::move(sending));
        const QString imageId = QString::number(a->chat().sender()->idGenerator().last());
        QTRY_COMPARE_WITH_TIMEOUT(b->stored(single, imageId), 1, 30000);
        QCOMPARE(b->store().getMessage(single)->lastMsgContent, QStringLiteral("[图片]"));
        QCOMPARE(b->store().getChatMsgImgList(single).size(), 1);
        QTRY_COMPARE(b->msgs().unreadTotal(), before + 2); // with the list's next batch
    }

    void groupText()
    {
        test::await(a->chat().updateChatGroupId(group));
        QTRY_VERIFY_WITH_TIMEOUT(!a->chat().memberList()->members().isEmpty(), 30000);
        a->chat().setInputText(QStringLiteral("大家好"));
        QVERIFY(test::await(a->chat().sendText()));
        const QString id = QString::number(a->chat().sender()->idGenerator().last());
        QTRY_COMPARE_WITH_TIMEOUT(b->stored(group, id), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(a->arrived.count(id), 1, 30000);
        QVERIFY(b->notifier->titles.last().endsWith(QStringLiteral("【群组】")));
        // At least one rather than exactly one, since the group may have had unread messages
        // before.
        QVERIFY(b->store().getMessage(group)->unReadNum.toInt() >= 1);
    }

    // Messages sent while B's connection is down reach B once it is back: fetched after the
    // reconnection, in order, each once in the cache and on screen.
    void messagesSentWhileAwayArriveAfterTheReconnection()
    {
        test::await(b->chat().updateChatGroupId(single));
        b->chat().getChatMsgList();
        // A frame over the server's size limit makes it close that connection.
        QJsonObject huge{{"text", QString(300 * 1024, QLatin1Char('x'))}};
        test::await(b->socket().sendMessage(huge, QStringLiteral("Chatting")));
        QTRY_VERIFY_WITH_TIMEOUT(!b->socket().isConnected(), 30000);
        // The reconnection waits for the manual clock, so B stays offline until the test advances
        // it, however long the five sends take.
        QVERIFY(b->socket().reconnectPending());

        test::await(a->chat().updateChatGroupId(single));
        QStringList sent;
        for (int i = 0; i < 5; ++i) {
            a->chat().setInputText(QStringLiteral("不在线时 %1").arg(i));
            QVERIFY(test::await(a->chat().sendText()));
            sent.append(QString::number(a->chat().sender()->idGenerator().last()));
        }
        // A's copy of the last message is awaited first, so B is checked only after the sends have
        // gone through.
        QTRY_COMPARE_WITH_TIMEOUT(a->stored(single, sent.last()), 1, 30000);
        for (const QString &id : sent)
            QCOMPARE(b->stored(single, id), 0);

        clock.advance(WebSocketManager::ReconnectDelayMs);
        QTRY_VERIFY_WITH_TIMEOUT(b->socket().isOpen(), 30000);
        for (const QString &id : sent)
            QTRY_COMPARE_WITH_TIMEOUT(b->stored(single, id), 1, 30000);
        // The list is read once, without retrying, so this leaves time for late rows or duplicates
        // to show up.
        QTest::qWait(200);
        QStringList shown; // oldest first, as the user reads them
        const auto *list = b->chat().messages();
        // Row 0 is the newest, so the rows are walked from the end. A message shown twice would be
        // appended twice and fail the comparison.
        for (int r = list->rowCount() - 1; r >= 0; --r) {
            const QString id = list->index(r).data(chat::ChatMessageListModel::MsgIdRole).toString();
            if (sent.contains(id))
                shown.append(id);
        }
        QCOMPARE(shown, sent);

        // And the connection carries new messages again.
        a->chat().setInputText(QStringLiteral("还在吗"));
        QVERIFY(test::await(a->chat().sendText()));
        const QString id = QString::number(a->chat().sender()->idGenerator().last());
        QTRY_COMPARE_WITH_TIMEOUT(b->stored(single, id), 1, 30000);
    }

    void burstOfAThousandArrivesInOrder()
    {
        test::await(a->chat().updateChatGroupId(single));
        // Emptied so that position i in the list belongs to burst message i.
        b->arrived.clear();
        const qint64 first = a->chat().sender()->idGenerator().last() + 1;
        // The clock stands still: every id after the first is the previous one plus one.
        for (int i = 0; i < 1000; ++i) {
            a->chat().setInputText(QStringLiteral("burst %1").arg(i));
            QVERIFY(test::await(a->chat().sendText()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(b->arrived.size(), 1000, 120000);
        // Comparing by position catches a lost, doubled or swapped message: if the last id before
        // the burst was 500, position 0 must hold 501 and position 999 must hold 1500.
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(b->arrived.at(i), QString::number(first + i));
        // stored() reads the whole conversation each time, so only a sample is looked up: 0, 97,
        // 194 and so on to 970, eleven messages.
        for (int i = 0; i < 1000; i += 97)
            QCOMPARE(b->stored(single, QString::number(first + i)), 1);
    }
};

QTEST_GUILESS_MAIN(E2eChatTest)
#include "tst_e2e_chat.moc"

// Friend requests, user search and the friend list of quorix-devserver.

#include "SocialFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using TestSupport::barrier;
using TestSupport::chatMessage;

// Exercises a running devserver through its HTTP API and WebSocket pushes, to check how
// friendships are asked for, settled, listed and ended. The tests create their own users, post
// with the token of the acting user, then read the outcome back from the API lists, the pushed
// frames, or both. One server serves the whole class, so assertions are about users a test made
// itself. Where a test claims that a frame did not arrive, it passes a barrier on that connection
// first, because absence proves nothing earlier. The data-driven tests run once per row of their
// matching _data function.
class tst_DevServerFriends : public QObject, private SocialFixture {
    Q_OBJECT

private slots:
    // Qt Test runs none of the test functions when a check in here fails, so they can take a
    // started server for granted.
    void initTestCase() { QVERIFY(start()); }
    void cleanupTestCase() { stop(); }

    void friendRequestAcceptAndReject();
    void friendRefusals_data();
    void friendRefusals();
    void searchUser_data();
    void searchUser();
    void indexLetters_data();
    void indexLetters();
    void handlingARequestTellsEveryDeviceOfBoth_data();
    void handlingARequestTellsEveryDeviceOfBoth();
    void deletingAFriendLeavesTheirChat_data();
    void deletingAFriendLeavesTheirChat();
};

// One function on purpose: each stage builds on the state left by the one before. The remark and
// the deletion need a and b to be friends, and asking again needs z's rejected request. A failed
// check returns at once, so the later stages are then not run.
void tst_DevServerFriends::friendRequestAcceptAndReject() {
    const TestUser a = user(QStringLiteral("Amy")), b = user(QStringLiteral("Bob")),
                   z = user(QStringLiteral("Zed"));
    // All three connect before the first request, so the frames are caught live and not as pushes
    // kept for an absent user.
    auto wa = connectUser(a), wb = connectUser(b), wz = connectUser(z);

    const auto ask = m_api->post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                                 {{QStringLiteral("friendId"), b.id},
                                  {QStringLiteral("friendName"), b.name},
                                  {QStringLiteral("friendTag"), QStringLiteral("老同学")},
                                  {QStringLiteral("friendMobile"), b.mobile},
                                  {QStringLiteral("friendPower"), 0},
                                  {QStringLiteral("description"), QStringLiteral("我是Amy")}},
                                 a.token);
    QCOMPARE(ask.code, 200);
    QVERIFY(wb->waitFor(QStringLiteral("FriendBindChange")));
    // b's frame says nothing about the other sockets, so z and a each pass a barrier before has()
    // is asked for something that must be missing.
    QVERIFY(barrier(*m_api, *wz, z.id));
    QVERIFY(barrier(*m_api, *wa, a.id));
    QVERIFY(!wz->has(QStringLiteral("FriendBindChange")));
    QVERIFY(!wa->has(QStringLiteral("FriendBindChange")));

    // Fetches the list again on every call, so each check sees the state after the latest request.
    auto applies = [&](const TestUser &u) {
        return m_api->post(QStringLiteral("/corvale/imUserFriend/checkFriendApply"), {}, u.token)
            .data.toArray();
    };
    // The requester's id comes first, although it is b, the one asked, who reads it here: ids 5
    // and 8 give "5_8", not "8_5".
    const QString fromWith = QStringLiteral("%1_%2").arg(a.id).arg(b.id);
    QJsonObject received = applies(b).first().toObject();
    QCOMPARE(received[QStringLiteral("id")].toInteger(), a.id);
    QCOMPARE(received[QStringLiteral("status")].toInt(), 0);
    QCOMPARE(received[QStringLiteral("fromWith")].toString(), fromWith);
    QCOMPARE(received[QStringLiteral("remark")].toString(), QStringLiteral("我是Amy"));
    QCOMPARE(received[QStringLiteral("isFriend")].toBool(), false);
    // The status depends on who reads: the same open request is 0 for b, who has to decide, and 2
    // for a, who sent it. Once accepted it reads 1 for b.
    QCOMPARE(applies(a).first()[QStringLiteral("status")].toInt(), 2); // sent, waiting

    // The token says who decides and applyUserId whose request is meant, so b accepts here on the
    // strength of a's id.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/handleFriendApply"),
                        {{QStringLiteral("applyUserId"), a.id}, {QStringLiteral("status"), 1}}, b.token)
                 .code,
             200);
    // a was just shown to have no such frame, so this one can only follow the acceptance.
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange")));
    QCOMPARE(applies(b).first()[QStringLiteral("status")].toInt(), 1);
    QCOMPARE(applies(b).first()[QStringLiteral("isFriend")].toBool(), true);

    const QJsonArray aFriends = friendsOf(a);
    QCOMPARE(aFriends.size(), 1);
    QCOMPARE(aFriends.first()[QStringLiteral("friendId")].toInteger(), b.id);
    // The tag was sent with the request, before any friendship existed, so it has to be kept with
    // the request and carried into a's entry for b on acceptance.
    QCOMPARE(aFriends.first()[QStringLiteral("friendTag")].toString(), QStringLiteral("老同学"));
    QCOMPARE(friendsOf(b).first()[QStringLiteral("friendId")].toInteger(), a.id);

    // A remark is the owner's alone.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/updateFriendInfo"),
                        {{QStringLiteral("friendId"), a.id},
                         {QStringLiteral("friendName"), QStringLiteral("小艾")}},
                        b.token)
                 .code,
             200);
    QCOMPARE(friendsOf(b).first()[QStringLiteral("friendName")].toString(), QStringLiteral("小艾"));
    // In a's list b goes by the tag from the request, not by b's own name, and b's new remark must
    // not have touched that.
    QCOMPARE(friendsOf(a).first()[QStringLiteral("friendName")].toString(), QStringLiteral("老同学"));

    // Rejection: the requester is told, the list of the one who rejected drops it.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                        {{QStringLiteral("friendId"), a.id}}, z.token)
                 .code,
             200);
    // a already holds a FriendBindChange from b's acceptance, so the sender has to be matched or
    // that old frame would satisfy the wait.
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange"), [&](const QJsonObject &m) {
        return m[QStringLiteral("fromUserId")].toInteger() == z.id;
    }));
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/unHandleFriendApply2"),
                        {{QStringLiteral("unapplyUserId"), z.id}}, a.token)
                 .code,
             200);
    QVERIFY(wz->waitFor(QStringLiteral("FriendBindChange")));
    // Looks for z's id instead of an empty list, since a's list may still hold the request settled
    // with b.
    for (const QJsonValue &v : applies(a))
        QVERIFY(v[QStringLiteral("id")].toInteger() != z.id);
    QCOMPARE(friendsOf(z).size(), 0);

    // Asking again after a rejection lists one request, not two.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                        {{QStringLiteral("friendId"), a.id}}, z.token)
                 .code,
             200);
    // Picks the entries about one person. The id names the other party whichever side reads: the
    // requester in the list of the one asked, and the one asked in the requester's own list.
    auto from = [](const QJsonArray &list, qint64 id) {
        QJsonArray out;
        for (const QJsonValue &v : list) {
            if (v[QStringLiteral("id")].toInteger() == id)
                out.append(v);
        }
        return out;
    };
    QCOMPARE(from(applies(a), z.id).size(), 1);
    QCOMPARE(from(applies(a), z.id).first()[QStringLiteral("status")].toInt(), 0);
    // The requester's list is counted too; a rejected entry left beside the new one would make two
    // here.
    QCOMPARE(from(applies(z), a.id).size(), 1);

    // Deleting a friend ends it for both sides and clears their old requests.
    const qsizetype before = wb->frames(QStringLiteral("FriendBindChange")).size();
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/deleteFriend"),
                        {{QStringLiteral("friendId"), b.id}}, a.token)
                 .code,
             200);
    // b has had such frames since the first request, so waiting for one could match an old one.
    // Only growth past the count taken before the deletion shows a new push. The 60000 ms are an
    // upper limit: polling ends as soon as the count grows.
    QTRY_VERIFY_WITH_TIMEOUT(wb->frames(QStringLiteral("FriendBindChange")).size() > before, 60000);
    QCOMPARE(friendsOf(a).size(), 0);
    QCOMPARE(friendsOf(b).size(), 0);
    QCOMPARE(from(applies(b), a.id).size(), 0);
    QCOMPARE(from(applies(a), b.id).size(), 0);
}
// Every row is sent by the same user and differs in the endpoint, the JSON key that carries the
// other person's id, and who that person is. The values in a row must follow the order of the
// columns.
void tst_DevServerFriends::friendRefusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("target"); // self, stranger, friend, nobody
    // The expected codes tell the reasons apart: 400 for a request that makes no sense, 404 for a
    // missing user, request or friendship, 409 for one that exists already, 403 for something only
    // friends may do.
    QTest::addColumn<int>("code");

    QTest::newRow("add yourself") << "/corvale/imUserFriend/addFriend"
                                  << "friendId"
                                  << "self" << 400;
    QTest::newRow("add an unknown user") << "/corvale/imUserFriend/addFriend"
                                         << "friendId"
                                         << "nobody" << 404;
    QTest::newRow("add a friend again") << "/corvale/imUserFriend/addFriend"
                                        << "friendId"
                                        << "friend" << 409;
    // Holds only while no row makes a request between this user and the stranger. The rows share
    // their users, so a successful addFriend to the stranger would spoil this one and the next.
    QTest::newRow("accept a request never made") << "/corvale/imUserFriend/handleFriendApply"
                                                 << "applyUserId"
                                                 << "stranger" << 404;
    QTest::newRow("reject a request never made") << "/corvale/imUserFriend/unHandleFriendApply2"
                                                 << "unapplyUserId"
                                                 << "stranger" << 404;
    QTest::newRow("delete a non-friend") << "/corvale/imUserFriend/deleteFriend"
                                         << "friendId"
                                         << "stranger" << 404;
    QTest::newRow("remark a non-friend") << "/corvale/imUserFriend/updateFriendInfo"
                                         << "friendId"
                                         << "stranger" << 404;
    // The id under fromUser is that of the other person; the caller is known by the token.
    QTest::newRow("chat with a non-friend") << "/corvale/imChatGroup/createSingleChat"
                                            << "fromUser"
                                            << "stranger" << 403;
}
void tst_DevServerFriends::friendRefusals() {
    QFETCH(QString, path);
    QFETCH(QString, member);
    QFETCH(QString, target);
    QFETCH(int, code);
    // Static, since the function runs anew for each row: the first row creates the users and the
    // friendship, later rows reuse them. An id of 0 marks them as not yet made.
    static TestUser me, fr, stranger;
    if (me.id == 0) {
        me = user(QStringLiteral("拒绝者"));
        fr = user(QStringLiteral("朋友"));
        stranger = user(QStringLiteral("陌生人"));
        QVERIFY(TestUser::befriend(*m_api, me, fr));
    }
    // Any other text falls through to the stranger, so a new row must spell its target exactly.
    // 99999999 has to stay an id that no user gets.
    const qint64 id = target == QLatin1String("self")     ? me.id
                      : target == QLatin1String("friend") ? fr.id
                      : target == QLatin1String("nobody") ? 99999999
                                                          : stranger.id;
    // One body serves all endpoints. friendName and status are there so that updateFriendInfo and
    // handleFriendApply have no reason to refuse other than the id. The row "accept a request
    // never made" sends applyUserId with the stranger's id plus both extras, and expects 404.
    QJsonObject body{
        {member, id}, {QStringLiteral("friendName"), QStringLiteral("x")}, {QStringLiteral("status"), 1}};
    const auto r = m_api->post(path, body, me.token);
    QCOMPARE(r.code, code);
    QVERIFY(!r.message.isEmpty());
}
void tst_DevServerFriends::searchUser_data() {
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("found");
    // The first column picks which property of the target becomes the search word; the last row
    // uses a word that fits nobody.
    QTest::newRow("mobile") << "mobile" << true;
    QTest::newRow("account number") << "chatNumber" << true;
    QTest::newRow("user id") << "id" << true;
    QTest::newRow("unknown") << "unknown" << false;
}
void tst_DevServerFriends::searchUser() {
    QFETCH(QString, by);
    QFETCH(bool, found);
    // New users for each row, never befriended, which is why the hit must say isFriend false.
    const TestUser seeker = user(QStringLiteral("找人")), target = user(QStringLiteral("被找"));
    const auto info = m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, target.token);
    // The search word is text in every case: a target with id 42 is looked up as "42", so the
    // server has to match a numeric id against a string.
    QString keyWord = by == QLatin1String("mobile")       ? target.mobile
                      : by == QLatin1String("chatNumber") ? info.data[QStringLiteral("chatNumber")].toString()
                      : by == QLatin1String("id")         ? QString::number(target.id)
                                                          : QStringLiteral("nobody-like-this");
    const auto r = m_api->post(
        QStringLiteral("/corvale/imUser/searchUser"),
        {{QStringLiteral("keyWord"), keyWord}, {QStringLiteral("userId"), QJsonValue::Null}}, seeker.token);
    // Only success is ruled out; the test does not settle on a particular error code.
    if (!found) {
        QVERIFY(r.code != 200);
        return;
    }
    QCOMPARE(r.code, 200);
    // Only the first hit is looked at, so the target has to lead the list if there are several.
    const QJsonObject hit = r.data.toArray().first().toObject();
    QCOMPARE(hit[QStringLiteral("id")].toInteger(), target.id);
    QCOMPARE(hit[QStringLiteral("mobile")].toString(), target.mobile);
    QCOMPARE(hit[QStringLiteral("isFriend")].toBool(), false);
}
// Chinese names go by the first letter of their pinyin, so zh and ch file under Z and C. The first
// character decides: "_x" belongs to "#" although a Latin letter follows.
void tst_DevServerFriends::indexLetters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("Latin capital") << "Alice"
                                   << "A";
    QTest::newRow("Latin small") << "bob"
                                 << "B";
    QTest::newRow("Chinese zh") << "张三"
                                << "Z";
    QTest::newRow("Chinese l") << "李四"
                               << "L";
    QTest::newRow("Chinese w") << "王五"
                               << "W";
    QTest::newRow("Chinese ch") << "陈静"
                                << "C";
    QTest::newRow("digit") << "123"
                           << "#";
    QTest::newRow("symbol") << "_x"
                            << "#";
}
void tst_DevServerFriends::indexLetters() {
    QFETCH(QString, name);
    QFETCH(QString, letter);
    // A new owner for each row keeps the list at one friend, so both the entry and the index can
    // be compared exactly.
    const TestUser owner = user(QStringLiteral("Owner")), f = user(name);
    QVERIFY(TestUser::befriend(*m_api, owner, f));
    const QJsonArray list = friendsOf(owner);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first()[QStringLiteral("groupLetter")].toString(), letter);
    // The reply is read directly because friendsOf gives just the friends, while the index of
    // letters stands beside them. Comparing whole arrays also catches a letter listed twice or one
    // without a friend.
    const auto raw = m_api->post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"), {}, owner.token);
    QCOMPARE(raw.data[QStringLiteral("myFriendsIndexList")].toArray(), QJsonArray{letter});
}

// The test needs an event loop but no display. Test functions defined further down still run,
// because Qt Test finds the slots through the class's meta-object.
QTEST_GUILESS_MAIN(tst_DevServerFriends)
#include "tst_devserver_friends.moc"

// The one who deletes a friend leaves their one-to-one chat: it is no longer listed or readable
// for them (so a catch-up does not bring it back), the other side keeps it, and messages of a
// deleted friend go nowhere. A new friendship brings them back from a fresh start, whether the
// chat is created again or the friend simply writes.
void tst_DevServerFriends::deletingAFriendLeavesTheirChat_data() {
    QTest::addColumn<bool>("byMessage");
    QTest::newRow("chat created again") << false;
    QTest::newRow("the friend writes") << true;
}
void tst_DevServerFriends::deletingAFriendLeavesTheirChat() {
    QFETCH(bool, byMessage);
    const TestUser a = user(QStringLiteral("删除者")), b = user(QStringLiteral("被删者"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    const QString chat = singleChat(b, a); // started by the friend
    QVERIFY(!chat.isEmpty());
    auto wa = connectUser(a);
    auto wb = connectUser(b);
    // Builds a predicate for one message text. The text is captured by value, so the predicate
    // does not hang on the caller's temporary string.
    auto textIs = [](const QString &text) {
        return [text](const QJsonObject &m) {
            return m[QStringLiteral("content")][QStringLiteral("text")] == text;
        };
    };
    wb->sendFrame(QStringLiteral("Chatting"), chatMessage(b, chat, QStringLiteral("旧消息")));
    // Waiting for the delivery first makes sure there is a message in the history before the
    // friendship ends.
    QVERIFY(wa->waitFor(QStringLiteral("Chatting"), textIs(QStringLiteral("旧消息"))));
    QCOMPARE(historyCount(a, chat), 1);

    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/deleteFriend"),
                        {{QStringLiteral("friendId"), b.id}}, a.token)
                 .code,
             200);
    QVERIFY(conversation(a, chat).isEmpty());
    // -1 and not 0: the chat has to be out of reach for a, which is different from a chat without
    // messages.
    QCOMPARE(historyCount(a, chat), -1);
    QVERIFY(!conversation(b, chat).isEmpty());
    // No longer friends: the message is refused to its sender and reaches nobody.
    wb->sendFrame(QStringLiteral("Chatting"), chatMessage(b, chat, QStringLiteral("还在吗")));
    // The message travels over the socket and the barrier starts from the API, so the refusal is
    // awaited first. Otherwise the barrier could pass before the server had looked at the message.
    QVERIFY(wb->waitFor(QStringLiteral("440")));
    QVERIFY(barrier(*m_api, *wa, a.id));
    // Matched by text, as a still holds the frame of the first message.
    QVERIFY(!wa->has(QStringLiteral("Chatting"), textIs(QStringLiteral("还在吗"))));
    QVERIFY(conversation(a, chat).isEmpty());

    QVERIFY(TestUser::befriend(*m_api, a, b));
    if (byMessage) {
        wb->sendFrame(QStringLiteral("Chatting"), chatMessage(b, chat, QStringLiteral("又是朋友了")));
        QVERIFY(wa->waitFor(QStringLiteral("Chatting"), textIs(QStringLiteral("又是朋友了"))));
    } else {
        // b started the chat and now a asks for it: the same pair must get the same chat id,
        // whoever asks.
        QCOMPARE(singleChat(a, b), chat);
    }
    const QJsonObject back = conversation(a, chat);
    QVERIFY(!back.isEmpty());
    // Only what came after the fresh start counts as unread.
    QCOMPARE(back[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), byMessage ? 1 : 0);
}

// A request accepted or rejected on one device of the one asked: every device of both users
// is told, so the other devices of the one who handled it count their requests again.
void tst_DevServerFriends::handlingARequestTellsEveryDeviceOfBoth_data() {
    // The two endpoints expect the requester's id under different keys, so each row brings its own
    // key along with the path.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("member");
    QTest::newRow("accepted") << "/corvale/imUserFriend/handleFriendApply"
                              << "applyUserId";
    QTest::newRow("rejected") << "/corvale/imUserFriend/unHandleFriendApply2"
                              << "unapplyUserId";
}
void tst_DevServerFriends::handlingARequestTellsEveryDeviceOfBoth() {
    QFETCH(QString, path);
    QFETCH(QString, member);
    const TestUser a = user(QStringLiteral("请求者")), b = user(QStringLiteral("处理者"));
    auto wa = connectUser(a);
    auto wb1 = connectUser(b);
    auto wb2 = connectUser(b);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                        {{QStringLiteral("friendId"), b.id}}, a.token)
                 .code,
             200);
    QVERIFY(wb2->waitFor(QStringLiteral("FriendBindChange")));
    // The count from wb2 serves both devices: with one frame from the request, each of them must
    // get to two.
    const qsizetype before = wb2->frames(QStringLiteral("FriendBindChange")).size();
    // Both rows send status 1; what makes the second one a rejection is its path.
    QCOMPARE(m_api->post(path, {{member, a.id}, {QStringLiteral("status"), 1}}, b.token).code, 200);
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange")));
    for (PushClient *device : {wb1.get(), wb2.get()})
        QTRY_VERIFY_WITH_TIMEOUT(device->frames(QStringLiteral("FriendBindChange")).size() > before, 60000);
}

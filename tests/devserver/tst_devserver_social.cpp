// Friends, chat delivery, groups, moments and notices of quorix-devserver, with
// pushes checked on real WebSocket connections.

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "PushClient.h"
#include "TestUser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using TestSupport::barrier;
using TestSupport::chatMessage;

namespace {
// A message carries its text nested under content. Where either key is absent Qt's operator[]
// yields an undefined value and toString() an empty string, so a frame of another shape does not
// match and cannot crash the predicates that call this.
bool textIs(const QJsonObject &m, const QString &text) {
    return m[QStringLiteral("content")][QStringLiteral("text")].toString() == text;
}
} // namespace

// Each test drives one shared server in two ways: HTTP calls through m_api, which return a code
// and data, and WebSocket clients on which the resulting pushes are awaited. Tests make their own
// users, so friends, chats and feeds start empty although the server keeps running from one test
// to the next. The usual pattern is to create users, befriend them, open sockets, act, then check
// pushes first and stored state second.
class tst_DevServerSocial : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot and cleanupTestCase by name and runs them once, before the first and
    // after the last test. If the server does not start, the failed check here makes Qt Test skip
    // the test functions.
    void initTestCase();
    void cleanupTestCase();

    void friendRequestAcceptAndReject();
    // A slot ending in _data is no test of its own. Qt Test calls it to fill a table, then runs
    // the slot of the same name without the suffix once for each row.
    void friendRefusals_data();
    void friendRefusals();
    void searchUser_data();
    void searchUser();
    void indexLetters_data();
    void indexLetters();

    void chatDeliveryAndEcho();
    void repeatedAndForgedMessages();
    void messageToFormerFriendGets440();

    void groupLifecycle();
    void groupRefusals_data();
    void groupRefusals();

    void momentsFeedLikesComments();
    void notices();
    void adminSendsAnyContentKind();

private:
    TestUser user(const QString &name);
    std::unique_ptr<PushClient> connectUser(const TestUser &u);
    QJsonArray friendsOf(const TestUser &u);
    QJsonObject conversation(const TestUser &u, const QString &groupId);
    int historyCount(const TestUser &u, const QString &groupId);
    QString singleChat(const TestUser &a, const TestUser &b);

    // Declared before m_api so that, with members destroyed in reverse order, the client goes
    // before the server process object.
    DevServerProcess m_server;
    // Empty until initTestCase has run, because the base URL is read from the started server. The
    // helpers dereference it without a check.
    std::unique_ptr<ApiClient> m_api;
};

void tst_DevServerSocial::initTestCase() {
    // Must come before the client is made and before any call to baseUrl() or wsUrl().
    QVERIFY(m_server.start());
    m_api = std::make_unique<ApiClient>(m_server.baseUrl());
}

void tst_DevServerSocial::cleanupTestCase() {
    m_server.stop();
}

// An id of 0 marks a user that could not be created. QVERIFY cannot be used here, as it returns
// without a value on failure, so the helper only warns and hands the unusable user back; the
// warning in the log then explains the later failures.
TestUser tst_DevServerSocial::user(const QString &name) {
    TestUser u = TestUser::create(*m_api, name);
    if (u.id == 0)
        qWarning() << "could not create" << name;
    return u;
}

// Opens one more socket for the user; calling it twice for the same user gives two devices, which
// several tests rely on. The pointer is not null even when open() fails, so a failed connection
// shows up as this warning and then as a push that does not arrive. The caller owns the client and
// has to hold it for as long as it expects pushes.
std::unique_ptr<PushClient> tst_DevServerSocial::connectUser(const TestUser &u) {
    auto c = std::make_unique<PushClient>();
    if (!c->open(m_server.wsUrl(), u.id, u.token))
        qWarning() << "could not connect" << u.name;
    return c;
}

// The server returns friends grouped by index letter. This flattens the groups into one array and
// copies each group's letter into its friends as groupLetter, so a group "B" with two friends
// becomes two objects that both carry "B". The reply code is not looked at: a reply without the
// list gives an empty array, just like a user without friends.
QJsonArray tst_DevServerSocial::friendsOf(const TestUser &u) {
    QJsonArray out;
    const auto r = m_api->post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"), {}, u.token);
    for (const QJsonValue &g : r.data[QStringLiteral("myFriendList")].toArray()) {
        for (const QJsonValue &f : g[QStringLiteral("friends")].toArray()) {
            QJsonObject o = f.toObject();
            o.insert(QStringLiteral("groupLetter"), g[QStringLiteral("firstLetter")]);
            out.append(o);
        }
    }
    return out;
}

// Looks the group up in the user's own conversation list and returns the whole entry, whose parts
// imGroup, groupUser and imGroupMessageRef are read by the tests. An empty object means the group
// is not in that list, which is how the tests check that someone has left or that a group was
// dismissed. Only the first page of 500 is asked for.
QJsonObject tst_DevServerSocial::conversation(const TestUser &u, const QString &groupId) {
    const auto r =
        m_api->post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                    {{QStringLiteral("pageNumber"), 1}, {QStringLiteral("pageSize"), 500}}, u.token);
    for (const QJsonValue &v : r.data.toArray()) {
        if (v[QStringLiteral("imGroup")][QStringLiteral("groupId")].toString() == groupId)
            return v.toObject();
    }
    return {};
}

// Returns -1 for any code other than 200, so that a refused read can be told from a chat with no
// messages, which gives 0. It counts one page, so it is only exact for histories that fit into the
// 500 asked for.
int tst_DevServerSocial::historyCount(const TestUser &u, const QString &groupId) {
    const auto r = m_api->post(QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId"),
                               {{QStringLiteral("groupId"), groupId},
                                {QStringLiteral("pageNum"), 1},
                                {QStringLiteral("pageSize"), 500}},
                               u.token);
    return r.code == 200 ? int(r.data.toArray().size()) : -1;
}

// The caller is a: its token signs the request and its id goes into toUser, while fromUser and
// friendName describe the friend. Swapping the two ids would ask for a chat with oneself. A
// refused call should show as an empty group id, so tests that depend on the chat can check for
// that.
QString tst_DevServerSocial::singleChat(const TestUser &a, const TestUser &b) {
    const auto r = m_api->post(QStringLiteral("/corvale/imChatGroup/createSingleChat"),
                               {{QStringLiteral("friendName"), b.name},
                                {QStringLiteral("fromUser"), b.id},
                                {QStringLiteral("toUser"), a.id}},
                               a.token);
    return r.data[QStringLiteral("groupId")].toString();
}

void tst_DevServerSocial::friendRequestAcceptAndReject() {
    const TestUser a = user(QStringLiteral("Amy")), b = user(QStringLiteral("Bob")),
                   z = user(QStringLiteral("Zed"));
    // The sockets are opened before the request is sent, so that its pushes have somewhere to
    // arrive. z is the bystander here and the rejected requester later.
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
    // A push that has not arrived yet looks the same as one that was not sent, so each socket
    // passes a barrier before its absence check. Without it, has() could be asked too early and
    // the test would pass for the wrong reason.
    QVERIFY(barrier(*m_api, *wz, z.id));
    QVERIFY(barrier(*m_api, *wa, a.id));
    QVERIFY(!wz->has(QStringLiteral("FriendBindChange")));
    QVERIFY(!wa->has(QStringLiteral("FriendBindChange")));

    // Fetches the list anew on each call, so the checks below see the state after the latest step
    // rather than a stored copy.
    auto applies = [&](const TestUser &u) {
        return m_api->post(QStringLiteral("/corvale/imUserFriend/checkFriendApply"), {}, u.token)
            .data.toArray();
    };
    // The key is the requester's id, an underscore and the receiver's id: if a were 7 and b were
    // 9, it would be "7_9". The order matters, since it tells who asked whom.
    const QString fromWith = QStringLiteral("%1_%2").arg(a.id).arg(b.id);
    // first() on an empty array gives an undefined value, which turns into an empty object with id
    // 0, so a missing request fails at the next comparison instead of crashing.
    QJsonObject received = applies(b).first().toObject();
    QCOMPARE(received[QStringLiteral("id")].toInteger(), a.id);
    // Status depends on who is asking. The same open request is 0 for b, who can answer it, and 2
    // for a, who waits; for b it becomes 1 after accepting.
    QCOMPARE(received[QStringLiteral("status")].toInt(), 0);
    QCOMPARE(received[QStringLiteral("fromWith")].toString(), fromWith);
    QCOMPARE(received[QStringLiteral("remark")].toString(), QStringLiteral("我是Amy"));
    QCOMPARE(received[QStringLiteral("isFriend")].toBool(), false);
    QCOMPARE(applies(a).first()[QStringLiteral("status")].toInt(), 2); // sent, waiting

    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/handleFriendApply"),
                        {{QStringLiteral("applyUserId"), a.id}, {QStringLiteral("status"), 1}}, b.token)
                 .code,
             200);
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange")));
    QCOMPARE(applies(b).first()[QStringLiteral("status")].toInt(), 1);
    QCOMPARE(applies(b).first()[QStringLiteral("isFriend")].toBool(), true);

    const QJsonArray aFriends = friendsOf(a);
    QCOMPARE(aFriends.size(), 1);
    QCOMPARE(aFriends.first()[QStringLiteral("friendId")].toInteger(), b.id);
    // The tag that a typed into the request becomes a's private label for b once the request is
    // accepted. b's list gets an entry for a as well, so one acceptance creates both directions.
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
    // a's entry still shows the tag from the request as friendName, although the request also
    // carried b's real name. It shows as well that b's new remark did not spill over to a's side.
    QCOMPARE(friendsOf(a).first()[QStringLiteral("friendName")].toString(), QStringLiteral("老同学"));

    // Rejection: the requester is told, the list of the one who rejected drops it.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                        {{QStringLiteral("friendId"), a.id}}, z.token)
                 .code,
             200);
    // a already got a FriendBindChange when b accepted, so the wait has to name the sender;
    // without the filter that earlier push could satisfy it.
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange"), [&](const QJsonObject &m) {
        return m[QStringLiteral("fromUserId")].toInteger() == z.id;
    }));
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/unHandleFriendApply2"),
                        {{QStringLiteral("unapplyUserId"), z.id}}, a.token)
                 .code,
             200);
    // No filter is needed: the check above found no FriendBindChange on z's socket, so the
    // rejection is the first one it should get.
    QVERIFY(wz->waitFor(QStringLiteral("FriendBindChange")));
    // a's own accepted request to b may still be in the list, so the loop looks for z's id instead
    // of expecting an empty list.
    for (const QJsonValue &v : applies(a))
        QVERIFY(v[QStringLiteral("id")].toInteger() != z.id);
    QCOMPARE(friendsOf(z).size(), 0);
}

// User ids are only known once the users exist, so the target column holds a role that
// friendRefusals() turns into an id. The member column is the name of the body field which carries
// that id, since the endpoints name it differently. The codes follow a pattern: 400 for a
// senseless request, 404 for a missing user, request or friendship, 409 for one that exists
// already, 403 for a chat that is not allowed.
void tst_DevServerSocial::friendRefusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("target"); // self, stranger, friend, nobody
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
    QTest::newRow("chat with a non-friend") << "/corvale/imChatGroup/createSingleChat"
                                            << "fromUser"
                                            << "stranger" << 403;
}

void tst_DevServerSocial::friendRefusals() {
    QFETCH(QString, path);
    QFETCH(QString, member);
    QFETCH(QString, target);
    QFETCH(int, code);
    // This function runs once per row, and the statics let the first row create the users and the
    // others reuse them. That works because each row expects a refusal, which should leave the
    // friendships as they were, so rows can run in any order or singly. A new row that succeeds
    // would change the ground for those after it.
    static TestUser me, fr, stranger;
    if (me.id == 0) {
        me = user(QStringLiteral("拒绝者"));
        fr = user(QStringLiteral("朋友"));
        stranger = user(QStringLiteral("陌生人"));
        QVERIFY(TestUser::befriend(*m_api, me, fr));
    }
    // 99999999 stands for a user who does not exist and has to stay out of reach of real ids. Any
    // role not named here falls through to the stranger, so a misspelt role in the table would
    // silently test that case.
    const qint64 id = target == QLatin1String("self")     ? me.id
                      : target == QLatin1String("friend") ? fr.id
                      : target == QLatin1String("nobody") ? 99999999
                                                          : stranger.id;
    // One body serves every endpoint in the table. The row "accept a request never made" yields
    // applyUserId with the stranger's id, friendName "x" and status 1; the fields an endpoint has
    // no use for are sent all the same.
    QJsonObject body{
        {member, id}, {QStringLiteral("friendName"), QStringLiteral("x")}, {QStringLiteral("status"), 1}};
    const auto r = m_api->post(path, body, me.token);
    QCOMPARE(r.code, code);
    // A refusal also has to explain itself: an error code with an empty message fails the test.
    QVERIFY(!r.message.isEmpty());
}

void tst_DevServerSocial::searchUser_data() {
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("found");
    QTest::newRow("mobile") << "mobile" << true;
    QTest::newRow("account number") << "chatNumber" << true;
    QTest::newRow("user id") << "id" << true;
    QTest::newRow("unknown") << "unknown" << false;
}

void tst_DevServerSocial::searchUser() {
    QFETCH(QString, by);
    QFETCH(bool, found);
    const TestUser seeker = user(QStringLiteral("找人")), target = user(QStringLiteral("被找"));
    // The account number is not part of TestUser, so the target's own account data is read with
    // the target's token.
    const auto info = m_api->post(QStringLiteral("/corvale/imUser/getUserAccountInfo"), {}, target.token);
    // The keyword is chosen by the row, and the last branch catches "unknown" with a text that is
    // no mobile, number or id of a user made here.
    QString keyWord = by == QLatin1String("mobile")       ? target.mobile
                      : by == QLatin1String("chatNumber") ? info.data[QStringLiteral("chatNumber")].toString()
                      : by == QLatin1String("id")         ? QString::number(target.id)
                                                          : QStringLiteral("nobody-like-this");
    const auto r = m_api->post(
        QStringLiteral("/corvale/imUser/searchUser"),
        {{QStringLiteral("keyWord"), keyWord}, {QStringLiteral("userId"), QJsonValue::Null}}, seeker.token);
    if (!found) {
        // Any code but 200 will do for a search without a hit; the exact one is left open here.
        // The return keeps the checks on the hit from running against a reply that has none.
        QVERIFY(r.code != 200);
        return;
    }
    QCOMPARE(r.code, 200);
    const QJsonObject hit = r.data.toArray().first().toObject();
    QCOMPARE(hit[QStringLiteral("id")].toInteger(), target.id);
    QCOMPARE(hit[QStringLiteral("mobile")].toString(), target.mobile);
    // Seeker and target are made afresh for each row and are not befriended, so the flag has to be
    // false.
    QCOMPARE(hit[QStringLiteral("isFriend")].toBool(), false);
}

// Friends are filed under one capital letter. Latin names use their first letter in upper case, so
// "bob" goes to "B". Chinese names use the first letter of the pinyin of their first character,
// and only that one: 张 is zhang and goes to "Z", 陈 is chen and goes to "C". Names that start with
// a digit or a symbol are gathered under "#".
void tst_DevServerSocial::indexLetters_data() {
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

void tst_DevServerSocial::indexLetters() {
    QFETCH(QString, name);
    QFETCH(QString, letter);
    // A new owner for each row keeps the list at exactly one friend. With a shared owner the index
    // list would also hold the letters of the rows before.
    const TestUser owner = user(QStringLiteral("Owner")), f = user(name);
    QVERIFY(TestUser::befriend(*m_api, owner, f));
    const QJsonArray list = friendsOf(owner);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first()[QStringLiteral("groupLetter")].toString(), letter);
    const auto raw = m_api->post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"), {}, owner.token);
    // The reply holds the letters twice, once on each group and once as a separate index, and the
    // two have to agree. Comparing with a one-element array also rules out empty or repeated
    // letters.
    QCOMPARE(raw.data[QStringLiteral("myFriendsIndexList")].toArray(), QJsonArray{letter});
}

void tst_DevServerSocial::chatDeliveryAndEcho() {
    const TestUser a = user(QStringLiteral("甲")), b = user(QStringLiteral("乙")),
                   c = user(QStringLiteral("丙"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    QVERIFY(TestUser::befriend(*m_api, a, c));
    // a is connected twice to stand for two devices of one user. c is a friend of a but has no
    // part in the chat, so any message that reaches c went too far.
    auto a1 = connectUser(a), a2 = connectUser(a), wb = connectUser(b), wc = connectUser(c);

    const QString g = singleChat(a, b);
    QVERIFY(!g.isEmpty());
    QCOMPARE(singleChat(a, b), g); // one group per pair
    // The pair has no direction: whichever side asks, the same group id comes back. Two ids would
    // split the conversation into halves.
    QCOMPARE(singleChat(b, a), g);

    a1->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("你好")));
    // The sender's own socket is in the list on purpose. The sending device gets its message back
    // like the other device and the receiver do, and all three see the same author and group.
    for (PushClient *p : {a1.get(), a2.get(), wb.get()}) {
        const auto m =
            p->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "你好"); });
        QVERIFY(m);
        QCOMPARE((*m)[QStringLiteral("userId")].toInteger(), a.id);
        QCOMPARE((*m)[QStringLiteral("chatGroupId")].toString(), g);
        QCOMPARE((*m)[QStringLiteral("userName")].toString(), a.name);
    }
    QVERIFY(barrier(*m_api, *wc, c.id));
    QVERIFY(!wc->has(QStringLiteral("Chatting")));

    // Sent from the second device this time, so the first one has to learn of it through a push.
    // Both waits also make sure the message has been handled before the stored state is read
    // below.
    a2->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("第二条")));
    QVERIFY(
        wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "第二条"); }));
    QVERIFY(
        a1->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "第二条"); }));

    const QJsonObject conv = conversation(b, g);
    // b has been sent two messages and opened neither chat nor history, so the count is 2.
    // Receiving a push on an open socket does not count as reading.
    QCOMPARE(conv[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 2);
    QCOMPARE(conv[QStringLiteral("imGroupMessageRef")][QStringLiteral("lastMsgContent")].toString(),
             QStringLiteral("第二条"));
    // A single chat has no name of its own. Each side sees the other's, so b's entry carries a's
    // name and id.
    QCOMPARE(conv[QStringLiteral("imGroup")][QStringLiteral("groupName")].toString(), a.name);
    QCOMPARE(conv[QStringLiteral("imGroup")][QStringLiteral("friendUserId")].toInteger(), a.id);
    // Times in HTTP replies are text such as "2024-01-31 09:05:07", with a space between date and
    // time and no zone. The anchors make the whole text match, so an ISO form with a "T" or with
    // milliseconds fails.
    static const QRegularExpression timeRe(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY(timeRe.match(conv[QStringLiteral("imGroupMessageRef")][QStringLiteral("createTime")].toString())
                .hasMatch());
    // a's own messages do not raise a's unread count, whichever device they came from.
    QCOMPARE(conversation(a, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 0);

    const auto page = m_api->post(
        QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId"),
        {{QStringLiteral("groupId"), g}, {QStringLiteral("pageNum"), 1}, {QStringLiteral("pageSize"), 1}},
        b.token);
    // Two messages are stored and the page size is 1, so the single entry shows both that the
    // limit is kept and which end of the history comes first.
    QCOMPARE(page.data.toArray().size(), 1);
    QVERIFY(textIs(page.data.toArray().first().toObject(), QStringLiteral("第二条"))); // newest first
    QVERIFY(timeRe.match(page.data.toArray().first()[QStringLiteral("createTime")].toString()).hasMatch());

    // Opening the chat reads it.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/getChatGroupInfo"),
                        {{QStringLiteral("chatGroupId"), g}}, b.token)
                 .code,
             200);
    // Only the call to getChatGroupInfo lies between the count of 2 and this 0. Fetching a page of
    // history came before it, so the test does not settle whether that alone would reset the
    // count.
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 0);
    // An outsider sees nothing of it.
    QCOMPARE(historyCount(c, g), -1);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                        {{QStringLiteral("chatGroupId"), g}}, c.token)
                 .code,
             403);
}

void tst_DevServerSocial::repeatedAndForgedMessages() {
    const TestUser a = user(QStringLiteral("重复")), b = user(QStringLiteral("接收"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wb = connectUser(b);
    const QString g = singleChat(a, b);

    // The very same object is sent twice below, id included, which is what a client does when it
    // repeats a message after a lost connection.
    const QJsonObject msg = chatMessage(a, g, QStringLiteral("只存一次"), QStringLiteral("1700000000001"));
    wa->sendFrame(QStringLiteral("Chatting"), msg);
    // The first copy has to be delivered before the second is sent, so the repeat meets a message
    // that is already stored.
    QVERIFY(wb->waitFor(QStringLiteral("Chatting")));
    wa->sendFrame(QStringLiteral("Chatting"), msg);
    // Someone else's id in the message: the server never speaks for another user.
    QJsonObject forged = chatMessage(b, g, QStringLiteral("冒充"));
    // The frame names b as the author but travels over a's socket. The socket's user is what
    // counts, so the message has to be dropped.
    wa->sendFrame(QStringLiteral("Chatting"), forged);
    // Text that is no JSON and a ping without content must neither close the socket nor produce a
    // chat message; isOpen() at the end checks the first part.
    wa->sendText(QStringLiteral("not json"));
    wa->sendFrame(QStringLiteral("ping"), {});
    // Both sockets pass a barrier, since the checks below are about pushes that must not come. The
    // single frame counted for b covers the repeated and the forged message at once.
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(barrier(*m_api, *wa, a.id));
    QCOMPARE(wb->frames(QStringLiteral("Chatting")).size(), 1);
    // a's socket may hold the echo of its own message, so only the forged text is searched for,
    // not Chatting frames as such.
    QVERIFY(!wa->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "冒充"); }));
    // History and unread count are checked besides the pushes: a repeat that is held back from the
    // sockets but still stored would make both of them 2.
    QCOMPARE(historyCount(b, g), 1);
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 1);
    QVERIFY(wa->isOpen());
}

void tst_DevServerSocial::messageToFormerFriendGets440() {
    const TestUser a = user(QStringLiteral("前友甲")), b = user(QStringLiteral("前友乙"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wa2 = connectUser(a), wb = connectUser(b);
    // The chat has to be created while the two are still friends, because it is refused to
    // non-friends. a then keeps a valid group id after the friendship has ended.
    const QString g = singleChat(a, b);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/deleteFriend"),
                        {{QStringLiteral("friendId"), a.id}}, b.token)
                 .code,
             200);
    // Waiting for this push makes sure the friendship is gone before a writes.
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange")));

    const QJsonObject msg = chatMessage(a, g, QStringLiteral("还在吗"));
    wa->sendFrame(QStringLiteral("Chatting"), msg);
    // The refusal arrives as a frame whose type is the text "440". It repeats the id of the
    // refused message, so a client can mark the right one as not sent.
    const auto refused = wa->waitFor(QStringLiteral("440"));
    QVERIFY(refused);
    QCOMPARE((*refused)[QStringLiteral("id")], msg[QStringLiteral("id")]);
    QVERIFY(barrier(*m_api, *wb, b.id));
    // b gets neither the message nor the refusal, which concerns the sender alone.
    QVERIFY(!wb->has(QStringLiteral("Chatting")));
    QVERIFY(!wb->has(QStringLiteral("440")));
    // The expected value is 0 and not -1: a may still read the old chat, and the refused message
    // was not stored in it.
    QCOMPARE(historyCount(a, g), 0);
}

void tst_DevServerSocial::groupLifecycle() {
    const TestUser a = user(QStringLiteral("群主")), b = user(QStringLiteral("成员乙")),
                   c = user(QStringLiteral("成员丙")), d = user(QStringLiteral("后来丁"));
    for (const TestUser *f : {&b, &c, &d})
        QVERIFY(TestUser::befriend(*m_api, a, *f));
    auto wa = connectUser(a), wb = connectUser(b), wc = connectUser(c), wd = connectUser(d);

    // The creator's id is listed among the members as well. The group still has to count three
    // people, so the creator may not be entered twice.
    const auto created = m_api->post(QStringLiteral("/corvale/imChatGroup/launchChatGroup"),
                                     {{QStringLiteral("chatGroupName"), QStringLiteral("测试群")},
                                      {QStringLiteral("chatGroupAvatar"), QString()},
                                      {QStringLiteral("chatGroupMembers"), QJsonArray{b.id, c.id, a.id}},
                                      {QStringLiteral("createUser"), a.id},
                                      {QStringLiteral("maxCount"), 500}},
                                     a.token);
    QCOMPARE(created.code, 200);
    const QString g = created.data[QStringLiteral("groupId")].toString();
    QVERIFY(!g.isEmpty());

    // Creating the group over HTTP and announcing it are two steps. The creator sends a
    // LaunchGroup frame with the new group id afterwards, and that frame is what the members are
    // waited on for.
    QJsonObject launch = chatMessage(a, g, a.name + QStringLiteral("发起了群聊"), {}, 0);
    launch[QStringLiteral("groupType")] = 1;
    wa->sendFrame(QStringLiteral("LaunchGroup"), launch);
    for (PushClient *p : {wa.get(), wb.get(), wc.get()}) {
        const auto m = p->waitFor(QStringLiteral("LaunchGroup"));
        QVERIFY(m);
        QCOMPARE((*m)[QStringLiteral("groupName")].toString(), QStringLiteral("测试群"));
        QCOMPARE((*m)[QStringLiteral("memberCounts")].toInt(), 3);
    }
    // d is a friend of a but not in the group yet, so the announcement must pass d by.
    QVERIFY(barrier(*m_api, *wd, d.id));
    QVERIFY(!wd->has(QStringLiteral("LaunchGroup")));

    const auto members = m_api->post(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                                     {{QStringLiteral("chatGroupId"), g}}, b.token);
    QCOMPARE(members.data.toArray().size(), 3);
    QCOMPARE(members.data.toArray().first()[QStringLiteral("createUser")].toInteger(), a.id);
    // Of a's friends b, c and d, the first two are members, which leaves only d to add. The list
    // for removal is the counterpart: it holds b and c, without a, hence its size of 2.
    const auto forAdd = m_api->post(QStringLiteral("/corvale/imUserFriend/getMyFriendListForAdd"),
                                    {{QStringLiteral("chatGroupId"), g}}, a.token);
    QCOMPARE(forAdd.data.toArray().size(), 1);
    QCOMPARE(forAdd.data.toArray().first()[QStringLiteral("friendId")].toInteger(), d.id);
    QVERIFY(forAdd.data.toArray().first()[QStringLiteral("initials")].isString());
    const auto forDel = m_api->post(QStringLiteral("/corvale/imUserFriend/getMyFriendListForDel"),
                                    {{QStringLiteral("chatGroupId"), g}}, a.token);
    QCOMPARE(forDel.data.toArray().size(), 2);

    // Restricted sending: only the creator gets through.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/setChatGroupInfo"),
                        {{QStringLiteral("chatGroupId"), g}, {QStringLiteral("chatGroupStatus"), 2}}, a.token)
                 .code,
             200);
    // Read through b, so the restriction is known to an ordinary member and not just to the
    // creator who set it.
    QCOMPARE(conversation(b, g)[QStringLiteral("imGroup")][QStringLiteral("groupStatus")].toInt(), 2);
    wb->sendFrame(QStringLiteral("Chatting"), chatMessage(b, g, QStringLiteral("禁言中")));
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("群主发言")));
    // The creator's message serves two ends: it proves that a can still speak, and it gives the
    // test something to wait for, since b's message before it is expected to vanish.
    QVERIFY(
        wc->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "群主发言"); }));
    QVERIFY(!wc->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "禁言中"); }));
    QVERIFY(barrier(*m_api, *wb, b.id));
    // b does not even get an echo, so the sending device cannot take the message for delivered.
    QVERIFY(!wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "禁言中"); }));
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/setChatGroupInfo"),
                        {{QStringLiteral("chatGroupId"), g}, {QStringLiteral("chatGroupStatus"), 0}}, a.token)
                 .code,
             200);
    // The same member sends again after the status went back to 0, which shows that the
    // restriction and not the membership had stopped the earlier message.
    wb->sendFrame(QStringLiteral("Chatting"), chatMessage(b, g, QStringLiteral("解禁了")));
    QVERIFY(
        wc->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "解禁了"); }));

    // Adding and removing a member changes who receives.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/addMemberForGroup"),
                        {{QStringLiteral("chatGroupId"), g},
                         {QStringLiteral("currentUserId"), a.id},
                         {QStringLiteral("memberNames"), QJsonArray{d.name}},
                         {QStringLiteral("members"), QJsonArray{d.id}}},
                        a.token)
                 .code,
             200);
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("欢迎丁")));
    // d's socket has been open since the start of the test. Being added is enough to receive; no
    // new connection is needed.
    QVERIFY(
        wd->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "欢迎丁"); }));
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/deleteMemberForGroup"),
                        {{QStringLiteral("chatGroupId"), g},
                         {QStringLiteral("currentUserId"), a.id},
                         {QStringLiteral("memberNames"), QJsonArray{d.name}},
                         {QStringLiteral("members"), QJsonArray{d.id}}},
                        a.token)
                 .code,
             200);
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("丁走了")));
    // b's copy shows that the message did go out. Only then does it say something that d, after
    // the barrier, has not got it.
    QVERIFY(
        wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "丁走了"); }));
    QVERIFY(barrier(*m_api, *wd, d.id));
    QVERIFY(!wd->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "丁走了"); }));
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/getChatGroupInfo"),
                        {{QStringLiteral("chatGroupId"), g}}, d.token)
                 .code,
             403);

    // Per-member settings stay per member.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/updateMyGroupSet"),
                        {{QStringLiteral("userId"), b.id},
                         {QStringLiteral("groupId"), g},
                         {QStringLiteral("chatStatus"), 1},
                         {QStringLiteral("topFlag"), 1}},
                        b.token)
                 .code,
             200);
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("topFlag")].toInt(), 1);
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("chatStatus")].toInt(), 1);
    // b pinned and muted nothing for others: a's entry for the same group keeps topFlag 0, so the
    // settings belong to the member and not to the group.
    QCOMPARE(conversation(a, g)[QStringLiteral("groupUser")][QStringLiteral("topFlag")].toInt(), 0);

    QCOMPARE(
        m_api
            ->post(QStringLiteral("/corvale/imChatGroup/updateGroupInfo"),
                   {{QStringLiteral("groupId"), g}, {QStringLiteral("groupName"), QStringLiteral("新群名")}},
                   a.token)
            .code,
        200);
    // a renames the group and c reads the name, so unlike the settings above this change is
    // shared.
    QCOMPARE(conversation(c, g)[QStringLiteral("imGroup")][QStringLiteral("groupName")].toString(),
             QStringLiteral("新群名"));

    // Leaving: the leave notice sent right after still reaches the others.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/quitChatGroup"),
                        {{QStringLiteral("groupId"), g}}, c.token)
                 .code,
             200);
    QJsonObject leave = chatMessage(c, g, c.name + QStringLiteral("退出了群聊"), {}, 0);
    // Replaces the content as a whole, because the sysMsgType is what sets a leave notice apart
    // from an ordinary message. The text alone would not do, as the next message from c shows.
    leave[QStringLiteral("content")] =
        QJsonObject{{QStringLiteral("text"), c.name + QStringLiteral("退出了群聊")},
                    {QStringLiteral("sysMsgType"), QStringLiteral("quitGroup")}};
    wc->sendFrame(QStringLiteral("Chatting"), leave);
    QVERIFY(wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("sysMsgType")].toString() ==
               QLatin1String("quitGroup");
    }));
    // The exception for people who have left covers the notice only. An ordinary message from c
    // right after it must not reach b.
    wc->sendFrame(QStringLiteral("Chatting"), chatMessage(c, g, QStringLiteral("我又回来了")));
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(
        !wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "我又回来了"); }));
    // The group has also gone from c's own conversation list, for which conversation() gives an
    // empty object.
    QVERIFY(conversation(c, g).isEmpty());

    // Dismissal removes the group for everyone.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/delChatGroup"), {{QStringLiteral("groupId"), g}},
                        a.token)
                 .code,
             200);
    QVERIFY(conversation(b, g).isEmpty());
    // Sent by the former owner, who had every right in the group before, so it is the dismissal
    // itself that stops the message.
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("解散后")));
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(!wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "解散后"); }));
}

// Bodies are raw JSON text with the placeholders $G, $OWNER, $MEMBER and $OUTSIDER, filled in by
// groupRefusals() once the ids are known. $G stands inside quotes because group ids are strings;
// the others stand bare because user ids are numbers. In these rows 403 means the actor or the
// person added lacks the standing, 400 a senseless value, 404 an unknown group and 409 a person
// who is already in.
void tst_DevServerSocial::groupRefusals_data() {
    QTest::addColumn<QString>("actor"); // owner, member, outsider
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");

    QTest::newRow("member restricts sending")
        << "member"
        << "/corvale/imChatGroup/setChatGroupInfo"
        << QByteArray(R"({"chatGroupId":"$G","chatGroupStatus":2})") << 403;
    QTest::newRow("member renames") << "member"
                                    << "/corvale/imChatGroup/updateGroupInfo"
                                    << QByteArray(R"({"groupId":"$G","groupName":"x"})") << 403;
    QTest::newRow("member removes someone")
        << "member"
        << "/corvale/imGroupUser/deleteMemberForGroup"
        << QByteArray(R"({"chatGroupId":"$G","members":[$OWNER]})") << 403;
    QTest::newRow("member dismisses")
        << "member"
        << "/corvale/imGroupUser/delChatGroup" << QByteArray(R"({"groupId":"$G"})") << 403;
    // The owner cannot leave a group like a member does; groupLifecycle() shows dismissal as the
    // owner's way to end it.
    QTest::newRow("owner quits") << "owner"
                                 << "/corvale/imGroupUser/quitChatGroup" << QByteArray(R"({"groupId":"$G"})")
                                 << 403;
    // Has the same body as the row in which a member removes someone, but a different code. The
    // owner may remove people, so here it is the target that is wrong, giving 400 and not 403.
    QTest::newRow("owner removes self") << "owner"
                                        << "/corvale/imGroupUser/deleteMemberForGroup"
                                        << QByteArray(R"({"chatGroupId":"$G","members":[$OWNER]})") << 400;
    QTest::newRow("owner adds a non-friend")
        << "owner"
        << "/corvale/imGroupUser/addMemberForGroup"
        << QByteArray(R"({"chatGroupId":"$G","members":[$OUTSIDER]})") << 403;
    QTest::newRow("owner adds a member again")
        << "owner"
        << "/corvale/imGroupUser/addMemberForGroup"
        << QByteArray(R"({"chatGroupId":"$G","members":[$MEMBER]})") << 409;
    QTest::newRow("outsider reads members")
        << "outsider"
        << "/corvale/imChatGroup/getChatGroupMembers" << QByteArray(R"({"chatGroupId":"$G"})") << 403;
    QTest::newRow("outsider changes own settings")
        << "outsider"
        << "/corvale/imGroupUser/updateMyGroupSet"
        << QByteArray(R"({"groupId":"$G","chatStatus":1,"topFlag":0})") << 403;
    QTest::newRow("unknown group") << "owner"
                                   << "/corvale/imChatGroup/getChatGroupInfo"
                                   << QByteArray(R"({"chatGroupId":"no-such-group"})") << 404;
    QTest::newRow("status out of range") << "owner"
                                         << "/corvale/imChatGroup/setChatGroupInfo"
                                         << QByteArray(R"({"chatGroupId":"$G","chatGroupStatus":7})") << 400;
    QTest::newRow("launch with a non-friend")
        << "owner"
        << "/corvale/imChatGroup/launchChatGroup"
        << QByteArray(
               R"({"chatGroupName":"g","chatGroupMembers":[$OUTSIDER],"createUser":$OWNER,"maxCount":500})")
        << 403;
    QTest::newRow("launch without a name")
        << "owner"
        << "/corvale/imChatGroup/launchChatGroup"
        << QByteArray(
               R"({"chatGroupName":"","chatGroupMembers":[$MEMBER],"createUser":$OWNER,"maxCount":500})")
        << 400;
}

void tst_DevServerSocial::groupRefusals() {
    QFETCH(QString, actor);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    // Shared by all rows like the users in friendRefusals(): the first row builds the group, the
    // others reuse it. Each row has to be refused, so group and membership should stay the same
    // throughout. The outsider must not be befriended with the owner, or the two non-friend rows
    // would lose their meaning.
    static TestUser owner, member, outsider;
    static QString groupId;
    if (owner.id == 0) {
        owner = user(QStringLiteral("拒群主"));
        member = user(QStringLiteral("拒成员"));
        outsider = user(QStringLiteral("拒外人"));
        QVERIFY(TestUser::befriend(*m_api, owner, member));
        groupId = m_api
                      ->post(QStringLiteral("/corvale/imChatGroup/launchChatGroup"),
                             {{QStringLiteral("chatGroupName"), QStringLiteral("拒绝群")},
                              {QStringLiteral("chatGroupMembers"), QJsonArray{member.id}},
                              {QStringLiteral("createUser"), owner.id},
                              {QStringLiteral("maxCount"), 500}},
                             owner.token)
                      .data[QStringLiteral("groupId")]
                      .toString();
        QVERIFY(!groupId.isEmpty());
    }
    // With owner id 12 and group id "g1", the body {"chatGroupId":"$G","members":[$OWNER]} becomes
    // {"chatGroupId":"g1","members":[12]}. No placeholder is the beginning of another, so the
    // order of the four replacements does not matter; a new one would have to keep to that.
    body.replace("$G", groupId.toUtf8());
    body.replace("$OWNER", QByteArray::number(owner.id));
    body.replace("$MEMBER", QByteArray::number(member.id));
    body.replace("$OUTSIDER", QByteArray::number(outsider.id));
    const TestUser &who = actor == QLatin1String("owner")    ? owner
                          : actor == QLatin1String("member") ? member
                                                             : outsider;
    // Posts the filled text as it is. The actor's token alone decides on whose behalf the call is
    // made.
    const auto r = m_api->postRaw(path, body, who.token);
    QCOMPARE(r.code, code);
    QVERIFY(!r.message.isEmpty());
}

void tst_DevServerSocial::momentsFeedLikesComments() {
    const TestUser a = user(QStringLiteral("发帖")), b = user(QStringLiteral("点赞")),
                   c = user(QStringLiteral("路人"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wb = connectUser(b), wc = connectUser(c);

    // The admin call has no token and names the author in the body, so a test can post for any
    // user.
    const auto posted =
        m_api->post(QStringLiteral("/corvale/admin/moment"),
                    {{QStringLiteral("userId"), a.id},
                     {QStringLiteral("content"), QStringLiteral("今天很开心")},
                     {QStringLiteral("fileList"), QJsonArray{QStringLiteral("http://x/1.png")}}});
    QCOMPARE(posted.code, 200);
    const qint64 circleId = posted.data[QStringLiteral("circleId")].toInteger();

    // Reads the feed as the given user sees it, fresh on each call, so one lambda serves to
    // compare what author, friend and stranger get.
    auto feed = [&](const TestUser &u) {
        return m_api
            ->post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList"),
                   {{QStringLiteral("moreFlag"), false},
                    {QStringLiteral("pageNum"), 1},
                    {QStringLiteral("pageSize"), 10}},
                   u.token)
            .data[QStringLiteral("listImFriendCircle")]
            .toArray();
    };
    const QJsonArray seen = feed(b);
    QCOMPARE(seen.size(), 1);
    const QJsonObject m = seen.first().toObject();
    QCOMPARE(m[QStringLiteral("circleId")].toInteger(), circleId);
    // The value types are part of the contract with the client. fileList, praise and comment are
    // strings that hold JSON text, not arrays, and have to be parsed a second time, as is done for
    // fileList below. QVERIFY2 prints the key that failed.
    for (const char *key :
         {"fileList", "praise", "comment", "createTime", "userName", "createTimeStr", "content"})
        QVERIFY2(m.value(QLatin1String(key)).isString(), key);
    // These have to be JSON numbers. isDouble() is Qt's test for any number, whole ones included,
    // and a number sent as text such as "1" would fail it.
    for (const char *key : {"userId", "releaseType", "publicStatus", "delFlag"})
        QVERIFY2(m.value(QLatin1String(key)).isDouble(), key);
    QCOMPARE(
        QJsonDocument::fromJson(m[QStringLiteral("fileList")].toString().toUtf8()).array().first().toString(),
        QStringLiteral("http://x/1.png"));
    // c is no friend of a. In the general feed the post is simply left out, while asking for a's
    // posts by user id below is refused with 403.
    QCOMPARE(feed(c).size(), 0);
    const auto others = m_api->post(QStringLiteral("/corvale/imFriendCircle/getCircleDataList2"),
                                    {{QStringLiteral("moreFlag"), false},
                                     {QStringLiteral("pageNum"), 1},
                                     {QStringLiteral("pageSize"), 10},
                                     {QStringLiteral("userId"), a.id}},
                                    c.token);
    QCOMPARE(others.code, 403);

    // A like: the reply carries the stored list, the author is told.
    const auto like = m_api->post(QStringLiteral("/corvale/imFriendCircle/clickThumb"),
                                  {{QStringLiteral("circleId"), circleId},
                                   {QStringLiteral("isPraise"), true},
                                   {QStringLiteral("praise"), QStringLiteral("[]")}},
                                  b.token);
    QCOMPARE(like.code, 200);
    QCOMPARE(like.data[QStringLiteral("isPraise")].toBool(), true);
    const QJsonArray praise =
        QJsonDocument::fromJson(like.data[QStringLiteral("praise")].toString().toUtf8()).array();
    QCOMPARE(praise.size(), 1);
    QCOMPARE(praise.first()[QStringLiteral("userId")].toInteger(), b.id);
    // Taken without a filter because the like is the first FriendCircle push that a should get.
    // The waits further down share this frame type and have to filter.
    const auto likePush = wa->waitFor(QStringLiteral("FriendCircle"));
    QVERIFY(likePush);
    QCOMPARE((*likePush)[QStringLiteral("content")][QStringLiteral("circleId")].toInteger(), circleId);
    QVERIFY((*likePush)[QStringLiteral("content")][QStringLiteral("praise")].isString());
    // The flag is personal: it is read from b's feed, and b is the one who liked.
    QCOMPARE(feed(b).first()[QStringLiteral("isPraise")].toBool(), true);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imFriendCircle/clickThumb"),
                        {{QStringLiteral("circleId"), circleId}, {QStringLiteral("isPraise"), true}}, c.token)
                 .code,
             403);

    // A comment reaches the author and the commenter, nobody else.
    const auto comment = m_api->post(QStringLiteral("/corvale/imFriendCircleComment/handleComment"),
                                     {{QStringLiteral("commentUserId"), b.id},
                                      {QStringLiteral("commentUserName"), b.name},
                                      {QStringLiteral("content"), QStringLiteral("真好")},
                                      {QStringLiteral("friendCircleId"), circleId}},
                                     b.token);
    QCOMPARE(comment.code, 200);
    // The outer content is the envelope of the push, the inner one the text of the comment. This
    // tells the comment from the like push that a has already received.
    auto isComment = [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("content")].toString() == QStringLiteral("真好");
    };
    for (PushClient *p : {wa.get(), wb.get()}) {
        const auto push = p->waitFor(QStringLiteral("FriendCircle"), isComment);
        QVERIFY(push);
        QCOMPARE((*push)[QStringLiteral("content")][QStringLiteral("commentUserId")].toInteger(), b.id);
        QCOMPARE((*push)[QStringLiteral("content")][QStringLiteral("friendCircleId")].toInteger(), circleId);
        QVERIFY((*push)[QStringLiteral("content")][QStringLiteral("commentId")].isDouble());
    }
    QVERIFY(barrier(*m_api, *wc, c.id));
    QVERIFY(!wc->has(QStringLiteral("FriendCircle")));
    // The author answers: the one answered is told.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imFriendCircleComment/handleComment"),
                        {{QStringLiteral("commentUserId"), a.id},
                         {QStringLiteral("commentUserName"), a.name},
                         {QStringLiteral("content"), QStringLiteral("谢谢")},
                         {QStringLiteral("friendCircleId"), circleId},
                         {QStringLiteral("replyUserId"), b.id},
                         {QStringLiteral("replyUserName"), b.name}},
                        a.token)
                 .code,
             200);
    // b already got a push for the comment b wrote, so the wait looks for the one that names b as
    // the person answered.
    QVERIFY(wb->waitFor(QStringLiteral("FriendCircle"), [&](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("replyUserId")].toInteger() == b.id;
    }));
    // The comment and the answer are both in the stored list, which is again JSON text inside a
    // string. The answer is kept as an entry of its own, hence 2.
    QCOMPARE(QJsonDocument::fromJson(feed(a).first()[QStringLiteral("comment")].toString().toUtf8())
                 .array()
                 .size(),
             2);

    // b can see, like and comment on the post but not delete it. The refusal is checked before a
    // deletes, because afterwards the post would no longer be there to refuse.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imFriendCircle/deleteCircle"),
                        {{QStringLiteral("circleId"), circleId}}, b.token)
                 .code,
             403);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imFriendCircle/deleteCircle"),
                        {{QStringLiteral("circleId"), circleId}}, a.token)
                 .code,
             200);
    QCOMPARE(feed(b).size(), 0);
}

void tst_DevServerSocial::notices() {
    const TestUser a = user(QStringLiteral("看公告")), b = user(QStringLiteral("没公告"));
    auto wa = connectUser(a), wb = connectUser(b);
    // userIds limits the notice to a. The later notice leaves the field out and goes to everyone.
    const auto posted = m_api->post(QStringLiteral("/corvale/admin/notice"),
                                    {{QStringLiteral("noticeType"), 2},
                                     {QStringLiteral("noticeTitle"), QStringLiteral("维护通知")},
                                     {QStringLiteral("noticeContent"), QStringLiteral("<p>今晚维护</p>")},
                                     {QStringLiteral("userIds"), QJsonArray{a.id}}});
    QCOMPARE(posted.code, 200);
    const qint64 id = posted.data[QStringLiteral("noticeId")].toInteger();
    const auto push = wa->waitFor(QStringLiteral("SystemNotice"));
    QVERIFY(push);
    const QJsonObject c = (*push)[QStringLiteral("content")].toObject();
    QCOMPARE(c[QStringLiteral("noticeId")].toInteger(), id);
    QCOMPARE(c[QStringLiteral("noticeType")].toInt(), 2);
    QCOMPARE(c[QStringLiteral("noticeTitle")].toString(), QStringLiteral("维护通知"));
    // The time is a number in the push but text in the details reply further down, so a client
    // needs two ways to read it.
    QVERIFY(c[QStringLiteral("createTime")].isDouble());

    const auto details = m_api->get(QStringLiteral("/corvale/sys/getNotice/%1").arg(id), a.token);
    QCOMPARE(details.code, 200);
    QCOMPARE(details.data[QStringLiteral("noticeTitle")].toString(), QStringLiteral("维护通知"));
    QCOMPARE(details.data[QStringLiteral("noticeContent")].toString(), QStringLiteral("<p>今晚维护</p>"));
    QVERIFY(details.data[QStringLiteral("createTime")].isString());
    // For b the notice is treated as not existing, with 404 rather than 403. Without a token the
    // call stops at 401.
    QCOMPARE(m_api->get(QStringLiteral("/corvale/sys/getNotice/%1").arg(id), b.token).code, 404);
    QCOMPARE(m_api->get(QStringLiteral("/corvale/sys/getNotice/%1").arg(id)).code, 401);

    // Not addressed to b: b saw nothing. A notice to everyone reaches both.
    const auto all = m_api->post(QStringLiteral("/corvale/admin/notice"),
                                 {{QStringLiteral("noticeTitle"), QStringLiteral("全体通知")},
                                  {QStringLiteral("noticeContent"), QStringLiteral("大家好")}});
    QCOMPARE(all.code, 200);
    auto isAll = [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("noticeTitle")].toString() ==
               QStringLiteral("全体通知");
    };
    QVERIFY(wb->waitFor(QStringLiteral("SystemNotice"), isAll));
    QVERIFY(wa->waitFor(QStringLiteral("SystemNotice"), isAll));
    // Counted only after the general notice has reached b. One frame in total means that the
    // earlier notice, addressed to a alone, did not arrive before it.
    QCOMPARE(wb->frames(QStringLiteral("SystemNotice")).size(), 1);
    // The same kind of call by b gave 404 for the first notice. This one was for everyone, so b
    // may read it.
    QCOMPARE(m_api
                 ->get(QStringLiteral("/corvale/sys/getNotice/%1")
                           .arg(all.data[QStringLiteral("noticeId")].toInteger()),
                       b.token)
                 .code,
             200);
}

void tst_DevServerSocial::adminSendsAnyContentKind() {
    const TestUser a = user(QStringLiteral("发红包")), b = user(QStringLiteral("收红包"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    // Only the receiver is connected. The admin call sends in a's name without a having a socket
    // open.
    auto wb = connectUser(b);
    const QString g = singleChat(a, b);
    // The chat tests send their messages over a socket; here the kind and content are given
    // freely, including a nested tradeRecord, and the call has to accept them.
    for (int kind : {3, 7, 13}) {
        const auto r = m_api->post(
            QStringLiteral("/corvale/admin/message"),
            {{QStringLiteral("userId"), a.id},
             {QStringLiteral("chatGroupId"), g},
             {QStringLiteral("contentType"), kind},
             {QStringLiteral("content"),
              QJsonObject{{QStringLiteral("text"), QStringLiteral("kind %1").arg(kind)},
                          {QStringLiteral("tradeRecord"),
                           QJsonObject{{QStringLiteral("tradeCode"), QStringLiteral("T%1").arg(kind)}}}}}});
        QCOMPARE(r.code, 200);
        // All three messages arrive as Chatting frames, so the wait picks the one of this round by
        // its contentType. The kind is captured by value, and the sender's id has to be a JSON
        // number.
        QVERIFY(wb->waitFor(QStringLiteral("Chatting"), [kind](const QJsonObject &m) {
            return m[QStringLiteral("contentType")].toInt() == kind && m[QStringLiteral("userId")].isDouble();
        }));
    }
    // One stored message for each of the three kinds, so none was only pushed and then forgotten.
    QCOMPARE(historyCount(b, g), 3);
}

// Generates a main() with a QCoreApplication, which supplies the event loop the sockets need
// without requiring a display. The moc file is included after it because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_DevServerSocial)
#include "tst_devserver_social.moc"

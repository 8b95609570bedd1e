// Chat delivery, echo, 440, groups and their restrictions in quorix-devserver, with
// pushes checked on real WebSocket connections.

#include "SocialFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using TestSupport::barrier;
using TestSupport::chatMessage;

namespace {
// Indexing a missing or non-object content yields an undefined value whose string is empty, so a
// frame of another shape just fails to match any non-empty text.
bool textIs(const QJsonObject &m, const QString &text) {
    return m[QStringLiteral("content")][QStringLiteral("text")].toString() == text;
}
} // namespace

class tst_DevServerChat : public QObject, private SocialFixture {
    Q_OBJECT

private slots:
    // A failed QVERIFY here makes Qt Test skip the test functions, so none of them has to check
    // that the server started.
    void initTestCase() { QVERIFY(start()); }
    void cleanupTestCase() { stop(); }

    void chatDeliveryAndEcho();
    void repeatedAndForgedMessages();
    void messageToFormerFriendGets440();
    void groupLifecycle();
    void groupRefusals_data();
    void groupRefusals();
    void adminSendsAnyContentKind();
    void adminMessagesAreNeverDuplicates();
};

void tst_DevServerChat::chatDeliveryAndEcho() {
    const TestUser a = user(QStringLiteral("甲")), b = user(QStringLiteral("乙")),
                   c = user(QStringLiteral("丙"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    QVERIFY(TestUser::befriend(*m_api, a, c));
    auto a1 = connectUser(a), a2 = connectUser(a), wb = connectUser(b), wc = connectUser(c);

    const QString g = singleChat(a, b);
    QVERIFY(!g.isEmpty());
    QCOMPARE(singleChat(a, b), g); // one group per pair
    QCOMPARE(singleChat(b, a), g);

    a1->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("你好")));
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

    a2->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("第二条")));
    QVERIFY(
        wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "第二条"); }));
    QVERIFY(
        a1->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "第二条"); }));

    const QJsonObject conv = conversation(b, g);
    QCOMPARE(conv[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 2);
    QCOMPARE(conv[QStringLiteral("imGroupMessageRef")][QStringLiteral("lastMsgContent")].toString(),
             QStringLiteral("第二条"));
    QCOMPARE(conv[QStringLiteral("imGroup")][QStringLiteral("groupName")].toString(), a.name);
    QCOMPARE(conv[QStringLiteral("imGroup")][QStringLiteral("friendUserId")].toInteger(), a.id);
    static const QRegularExpression timeRe(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY(timeRe.match(conv[QStringLiteral("imGroupMessageRef")][QStringLiteral("createTime")].toString())
                .hasMatch());
    QCOMPARE(conversation(a, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 0);

    const auto page = m_api->post(
        QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId"),
        {{QStringLiteral("groupId"), g}, {QStringLiteral("pageNum"), 1}, {QStringLiteral("pageSize"), 1}},
        b.token);
    QCOMPARE(page.data.toArray().size(), 1);
    QVERIFY(textIs(page.data.toArray().first().toObject(), QStringLiteral("第二条"))); // newest first
    QVERIFY(timeRe.match(page.data.toArray().first()[QStringLiteral("createTime")].toString()).hasMatch());

    // Opening the chat reads it.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/getChatGroupInfo"),
                        {{QStringLiteral("chatGroupId"), g}}, b.token)
                 .code,
             200);
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 0);
    // An outsider sees nothing of it.
    QCOMPARE(historyCount(c, g), -1);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                        {{QStringLiteral("chatGroupId"), g}}, c.token)
                 .code,
             403);
}
void tst_DevServerChat::repeatedAndForgedMessages() {
    const TestUser a = user(QStringLiteral("重复")), b = user(QStringLiteral("接收"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wb = connectUser(b);
    const QString g = singleChat(a, b);

    const QJsonObject msg = chatMessage(a, g, QStringLiteral("只存一次"), QStringLiteral("1700000000001"));
    wa->sendFrame(QStringLiteral("Chatting"), msg);
    QVERIFY(wb->waitFor(QStringLiteral("Chatting")));
    wa->sendFrame(QStringLiteral("Chatting"), msg);
    // Someone else's id in the message: the server never speaks for another user.
    QJsonObject forged = chatMessage(b, g, QStringLiteral("冒充"));
    wa->sendFrame(QStringLiteral("Chatting"), forged);
    wa->sendText(QStringLiteral("not json"));
    wa->sendFrame(QStringLiteral("ping"), {});
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(barrier(*m_api, *wa, a.id));
    QCOMPARE(wb->frames(QStringLiteral("Chatting")).size(), 1);
    QVERIFY(!wa->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "冒充"); }));
    QCOMPARE(historyCount(b, g), 1);
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(), 1);
    QVERIFY(wa->isOpen());
}
void tst_DevServerChat::messageToFormerFriendGets440() {
    const TestUser a = user(QStringLiteral("前友甲")), b = user(QStringLiteral("前友乙"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wa2 = connectUser(a), wb = connectUser(b);
    const QString g = singleChat(a, b);
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imUserFriend/deleteFriend"),
                        {{QStringLiteral("friendId"), a.id}}, b.token)
                 .code,
             200);
    QVERIFY(wa->waitFor(QStringLiteral("FriendBindChange")));

    const QJsonObject msg = chatMessage(a, g, QStringLiteral("还在吗"));
    wa->sendFrame(QStringLiteral("Chatting"), msg);
    const auto refused = wa->waitFor(QStringLiteral("440"));
    QVERIFY(refused);
    QCOMPARE((*refused)[QStringLiteral("id")], msg[QStringLiteral("id")]);
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(!wb->has(QStringLiteral("Chatting")));
    QVERIFY(!wb->has(QStringLiteral("440")));
    QCOMPARE(historyCount(a, g), 0);
}
void tst_DevServerChat::groupLifecycle() {
    const TestUser a = user(QStringLiteral("群主")), b = user(QStringLiteral("成员乙")),
                   c = user(QStringLiteral("成员丙")), d = user(QStringLiteral("后来丁"));
    for (const TestUser *f : {&b, &c, &d})
        QVERIFY(TestUser::befriend(*m_api, a, *f));
    auto wa = connectUser(a), wb = connectUser(b), wc = connectUser(c), wd = connectUser(d);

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

    QJsonObject launch = chatMessage(a, g, a.name + QStringLiteral("发起了群聊"), {}, 0);
    launch[QStringLiteral("groupType")] = 1;
    wa->sendFrame(QStringLiteral("LaunchGroup"), launch);
    for (PushClient *p : {wa.get(), wb.get(), wc.get()}) {
        const auto m = p->waitFor(QStringLiteral("LaunchGroup"));
        QVERIFY(m);
        QCOMPARE((*m)[QStringLiteral("groupName")].toString(), QStringLiteral("测试群"));
        QCOMPARE((*m)[QStringLiteral("memberCounts")].toInt(), 3);
    }
    QVERIFY(barrier(*m_api, *wd, d.id));
    QVERIFY(!wd->has(QStringLiteral("LaunchGroup")));

    const auto members = m_api->post(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                                     {{QStringLiteral("chatGroupId"), g}}, b.token);
    QCOMPARE(members.data.toArray().size(), 3);
    QCOMPARE(members.data.toArray().first()[QStringLiteral("createUser")].toInteger(), a.id);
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
    QCOMPARE(conversation(b, g)[QStringLiteral("imGroup")][QStringLiteral("groupStatus")].toInt(), 2);
    wb->sendFrame(QStringLiteral("Chatting"), chatMessage(b, g, QStringLiteral("禁言中")));
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("群主发言")));
    QVERIFY(
        wc->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "群主发言"); }));
    QVERIFY(!wc->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "禁言中"); }));
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(!wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "禁言中"); }));
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imChatGroup/setChatGroupInfo"),
                        {{QStringLiteral("chatGroupId"), g}, {QStringLiteral("chatGroupStatus"), 0}}, a.token)
                 .code,
             200);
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
    // The removed member is told, and only he is.
    const auto told = wd->waitFor(QStringLiteral("Chatting"), [&g](const QJsonObject &m) {
        return m[QStringLiteral("chatGroupId")].toString() == g &&
               m[QStringLiteral("content")][QStringLiteral("sysMsgType")].toString() ==
                   QLatin1String("deleteMember");
    });
    QVERIFY(told);
    QCOMPARE((*told)[QStringLiteral("content")][QStringLiteral("memberId")].toInteger(), d.id);
    QCOMPARE((*told)[QStringLiteral("messageType")].toInt(), 0);
    QVERIFY(!wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("sysMsgType")].toString() ==
               QLatin1String("deleteMember");
    }));
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("丁走了")));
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
    QCOMPARE(conversation(a, g)[QStringLiteral("groupUser")][QStringLiteral("topFlag")].toInt(), 0);

    QCOMPARE(
        m_api
            ->post(QStringLiteral("/corvale/imChatGroup/updateGroupInfo"),
                   {{QStringLiteral("groupId"), g}, {QStringLiteral("groupName"), QStringLiteral("新群名")}},
                   a.token)
            .code,
        200);
    QCOMPARE(conversation(c, g)[QStringLiteral("imGroup")][QStringLiteral("groupName")].toString(),
             QStringLiteral("新群名"));

    // Leaving: the leave notice sent right after still reaches the others.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/quitChatGroup"),
                        {{QStringLiteral("groupId"), g}}, c.token)
                 .code,
             200);
    QJsonObject leave = chatMessage(c, g, c.name + QStringLiteral("退出了群聊"), {}, 0);
    leave[QStringLiteral("content")] =
        QJsonObject{{QStringLiteral("text"), c.name + QStringLiteral("退出了群聊")},
                    {QStringLiteral("sysMsgType"), QStringLiteral("quitGroup")}};
    wc->sendFrame(QStringLiteral("Chatting"), leave);
    QVERIFY(wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("sysMsgType")].toString() ==
               QLatin1String("quitGroup");
    }));
    wc->sendFrame(QStringLiteral("Chatting"), chatMessage(c, g, QStringLiteral("我又回来了")));
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(
        !wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "我又回来了"); }));
    QVERIFY(conversation(c, g).isEmpty());

    // Dismissal removes the group for everyone.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imGroupUser/delChatGroup"), {{QStringLiteral("groupId"), g}},
                        a.token)
                 .code,
             200);
    QVERIFY(conversation(b, g).isEmpty());
    // The members still in it are told; the owner and those who left are not.
    const auto dismissed = wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("sysMsgType")].toString() ==
               QLatin1String("dismissGroup");
    });
    QVERIFY(dismissed);
    QCOMPARE((*dismissed)[QStringLiteral("chatGroupId")].toString(), g);
    QVERIFY(barrier(*m_api, *wc, c.id));
    QVERIFY(!wc->has(QStringLiteral("Chatting"), [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("sysMsgType")].toString() ==
               QLatin1String("dismissGroup");
    }));
    wa->sendFrame(QStringLiteral("Chatting"), chatMessage(a, g, QStringLiteral("解散后")));
    QVERIFY(barrier(*m_api, *wb, b.id));
    QVERIFY(!wb->has(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "解散后"); }));
}
void tst_DevServerChat::groupRefusals_data() {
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
    QTest::newRow("member changes the avatar")
        << "member"
        << "/corvale/imChatGroup/updateGroupInfo" << QByteArray(R"({"groupId":"$G","groupAvatar":"a.png"})")
        << 403;
    QTest::newRow("outsider adds members")
        << "outsider"
        << "/corvale/imGroupUser/addMemberForGroup"
        << QByteArray(R"({"chatGroupId":"$G","members":[$OUTSIDER]})") << 403;
    QTest::newRow("member removes someone")
        << "member"
        << "/corvale/imGroupUser/deleteMemberForGroup"
        << QByteArray(R"({"chatGroupId":"$G","members":[$OWNER]})") << 403;
    QTest::newRow("member dismisses")
        << "member"
        << "/corvale/imGroupUser/delChatGroup" << QByteArray(R"({"groupId":"$G"})") << 403;
    QTest::newRow("owner quits") << "owner"
                                 << "/corvale/imGroupUser/quitChatGroup" << QByteArray(R"({"groupId":"$G"})")
                                 << 403;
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
    QTest::newRow("launch with nobody else")
        << "owner"
        << "/corvale/imChatGroup/launchChatGroup"
        << QByteArray(
               R"({"chatGroupName":"g","chatGroupMembers":[$OWNER],"createUser":$OWNER,"maxCount":500})")
        << 400;
    QTest::newRow("launch with a blank name")
        << "owner"
        << "/corvale/imChatGroup/launchChatGroup"
        << QByteArray(
               R"({"chatGroupName":"   ","chatGroupMembers":[$MEMBER],"createUser":$OWNER,"maxCount":500})")
        << 400;
    QTest::newRow("launch without a name")
        << "owner"
        << "/corvale/imChatGroup/launchChatGroup"
        << QByteArray(
               R"({"chatGroupName":"","chatGroupMembers":[$MEMBER],"createUser":$OWNER,"maxCount":500})")
        << 400;
}
void tst_DevServerChat::groupRefusals() {
    QFETCH(QString, actor);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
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
    body.replace("$G", groupId.toUtf8());
    body.replace("$OWNER", QByteArray::number(owner.id));
    body.replace("$MEMBER", QByteArray::number(member.id));
    body.replace("$OUTSIDER", QByteArray::number(outsider.id));
    const TestUser &who = actor == QLatin1String("owner")    ? owner
                          : actor == QLatin1String("member") ? member
                                                             : outsider;
    const auto r = m_api->postRaw(path, body, who.token);
    QCOMPARE(r.code, code);
    QVERIFY(!r.message.isEmpty());
}
void tst_DevServerChat::adminSendsAnyContentKind() {
    const TestUser a = user(QStringLiteral("发红包")), b = user(QStringLiteral("收红包"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wb = connectUser(b);
    const QString g = singleChat(a, b);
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
        QVERIFY(wb->waitFor(QStringLiteral("Chatting"), [kind](const QJsonObject &m) {
            return m[QStringLiteral("contentType")].toInt() == kind && m[QStringLiteral("userId")].isDouble();
        }));
    }
    QCOMPARE(historyCount(b, g), 3);
}
// Admin messages get ids of their own: neither two in one millisecond nor one whose
// millisecond the sender already used as an id is taken for a duplicate.
void tst_DevServerChat::adminMessagesAreNeverDuplicates() {
    const TestUser a = user(QStringLiteral("连发")), b = user(QStringLiteral("连收"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wb = connectUser(b);
    const QString g = singleChat(a, b);
    // The sender's own client has used the ids of the coming second already.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr int kOwn = 1000;
    for (int i = 0; i < kOwn; ++i)
        wa->sendFrame(QStringLiteral("Chatting"),
                      chatMessage(a, g, QStringLiteral("自己的 %1").arg(i), QString::number(now + i)));
    QVERIFY(wb->waitFor(QStringLiteral("Chatting"),
                        [](const QJsonObject &m) { return textIs(m, "自己的 999"); }));
    constexpr int kAdmin = 40;
    QSet<QString> ids;
    for (int i = 0; i < kAdmin; ++i) {
        const auto r =
            m_api->post(QStringLiteral("/corvale/admin/message"),
                        {{QStringLiteral("userId"), a.id},
                         {QStringLiteral("chatGroupId"), g},
                         {QStringLiteral("content"),
                          QJsonObject{{QStringLiteral("text"), QStringLiteral("管理 %1").arg(i)}}}});
        QCOMPARE(r.code, 200);
        ids.insert(r.data[QStringLiteral("id")].toString());
    }
    QCOMPARE(ids.size(), kAdmin);
    QVERIFY(
        wb->waitFor(QStringLiteral("Chatting"), [](const QJsonObject &m) { return textIs(m, "管理 39"); }));
    QCOMPARE(wb->frames(QStringLiteral("Chatting")).size(), kOwn + kAdmin);
    QCOMPARE(conversation(b, g)[QStringLiteral("groupUser")][QStringLiteral("unReadNum")].toInt(),
             kOwn + kAdmin);
}

// The guiless main creates a QCoreApplication, which gives the sockets an event loop without
// needing a display. The moc include after it is required because the Q_OBJECT class is defined in
// a source file and not in a header.
QTEST_GUILESS_MAIN(tst_DevServerChat)
#include "tst_devserver_chat.moc"

// Moments and system notices of quorix-devserver, with pushes checked on real
// WebSocket connections.

#include "SocialFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using TestSupport::barrier;

// Checks what friends, strangers and authors may see and do with moments, and who is told of a
// moment's activity or a notice, at once or at the next connection. Moments and notices are
// created through the admin endpoints; users then act with their own tokens, and the tests compare
// replies, later reads and pushed frames. One server and its clock are shared by the class, so a
// clock moved ahead in one test stays ahead for the tests after it. A barrier shows up as a
// SystemNotice itself, so tests that count notices must allow for it.
class tst_DevServerMoments : public QObject, private SocialFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(start()); }
    void cleanupTestCase() { stop(); }

    void momentsFeedLikesComments();
    void notices();
    void pushesWaitForThoseAway();
    void keptPushesExpireAfterSevenDays();
    void refusals_data();
    void refusals();
};

// Follows one moment from posting to deletion with three views of it: a the author, b a friend, c
// a stranger. The stages share the moment and the open connections, so later checks have to tell
// new frames from those already received.
void tst_DevServerMoments::momentsFeedLikesComments() {
    const TestUser a = user(QStringLiteral("发帖")), b = user(QStringLiteral("点赞")),
                   c = user(QStringLiteral("路人"));
    QVERIFY(TestUser::befriend(*m_api, a, b));
    auto wa = connectUser(a), wb = connectUser(b), wc = connectUser(c);

    // Posted without a user's token; the author is named in the body instead.
    const auto posted =
        m_api->post(QStringLiteral("/corvale/admin/moment"),
                    {{QStringLiteral("userId"), a.id},
                     {QStringLiteral("content"), QStringLiteral("今天很开心")},
                     {QStringLiteral("fileList"), QJsonArray{QStringLiteral("http://x/1.png")}}});
    QCOMPARE(posted.code, 200);
    const qint64 circleId = posted.data[QStringLiteral("circleId")].toInteger();

    // Reads the first page afresh on each call, as the given user. With at most ten entries it is
    // enough for the single moment here.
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
    // fileList, praise and comment hold JSON as text, so a reader has to parse them a second time.
    // A missing key fails as well, because an undefined value is not a string, and the key is
    // printed as the message.
    for (const char *key :
         {"fileList", "praise", "comment", "createTime", "userName", "createTimeStr", "content"})
        QVERIFY2(m.value(QLatin1String(key)).isString(), key);
    for (const char *key : {"userId", "releaseType", "publicStatus", "delFlag"})
        QVERIFY2(m.value(QLatin1String(key)).isDouble(), key);
    // The files went in as a JSON array and come back as a string that contains one.
    QCOMPARE(
        QJsonDocument::fromJson(m[QStringLiteral("fileList")].toString().toUtf8()).array().first().toString(),
        QStringLiteral("http://x/1.png"));
    // A stranger's own feed just leaves the moment out, while asking for the author's moments by
    // id is refused outright.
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
    // The request carried an empty praise list, yet one entry is expected: the server has to
    // answer from its own list, not echo the client's.
    QCOMPARE(praise.size(), 1);
    QCOMPARE(praise.first()[QStringLiteral("userId")].toInteger(), b.id);
    const auto likePush = wa->waitFor(QStringLiteral("FriendCircle"));
    // Must come before the dereferences below: without a frame there is nothing to look into, and
    // the failed check returns.
    QVERIFY(likePush);
    QCOMPARE((*likePush)[QStringLiteral("content")][QStringLiteral("circleId")].toInteger(), circleId);
    QVERIFY((*likePush)[QStringLiteral("content")][QStringLiteral("praise")].isString());
    // isPraise belongs to the reader, not to the moment: it is true here because b asks and b
    // liked it.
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
    // The author already has a FriendCircle frame from the like, which is of the same type, so the
    // comment has to be recognised by its text.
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
    // c was never due any FriendCircle frame, so after the barrier the type alone can be checked,
    // with no filter. This covers the like as well as the comment.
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
    // b already got the push of their own comment, so only one that names b as the person answered
    // counts.
    QVERIFY(wb->waitFor(QStringLiteral("FriendCircle"), [&](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("replyUserId")].toInteger() == b.id;
    }));
    // The two are b's comment and the author's answer: an answer is stored in the same list as the
    // comments.
    QCOMPARE(QJsonDocument::fromJson(feed(a).first()[QStringLiteral("comment")].toString().toUtf8())
                 .array()
                 .size(),
             2);

    // The author likes the moment too: who took part in it is told, each with whether they
    // like it themselves; a stranger is not.
    QCOMPARE(m_api
                 ->post(QStringLiteral("/corvale/imFriendCircle/clickThumb"),
                        {{QStringLiteral("circleId"), circleId}, {QStringLiteral("isPraise"), true}}, a.token)
                 .code,
             200);
    // Matching on two entries, b's earlier like and the author's new one, keeps any earlier frame
    // from passing for this push.
    const auto toLiker = wb->waitFor(QStringLiteral("FriendCircle"), [&](const QJsonObject &m) {
        return QJsonDocument::fromJson(
                   m[QStringLiteral("content")][QStringLiteral("praise")].toString().toUtf8())
                   .array()
                   .size() == 2;
    });
    QVERIFY(toLiker);
    QCOMPARE((*toLiker)[QStringLiteral("content")][QStringLiteral("isPraise")].toBool(), true);
    QVERIFY(barrier(*m_api, *wc, c.id));
    QVERIFY(!wc->has(QStringLiteral("FriendCircle")));

    // The refused attempt comes first: the author's deletion after it then also shows that the
    // moment was still there.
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
// a is addressed by the first notice and b is not; the second goes to everyone. b's view of both
// shows that the addressing works for pushes and for reading the details.
void tst_DevServerMoments::notices() {
    const TestUser a = user(QStringLiteral("看公告")), b = user(QStringLiteral("没公告"));
    auto wa = connectUser(a), wb = connectUser(b);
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
    // The time is a number in the push but a string in the details read below, so a client needs
    // to handle both forms.
    QVERIFY(c[QStringLiteral("createTime")].isDouble());

    const auto details = m_api->get(QStringLiteral("/corvale/sys/getNotice/%1").arg(id), a.token);
    QCOMPARE(details.code, 200);
    QCOMPARE(details.data[QStringLiteral("noticeTitle")].toString(), QStringLiteral("维护通知"));
    QCOMPARE(details.data[QStringLiteral("noticeContent")].toString(), QStringLiteral("<p>今晚维护</p>"));
    QVERIFY(details.data[QStringLiteral("createTime")].isString());
    // For b the notice looks like one that does not exist: 404, the same as for an unknown id, and
    // not 403. Without a token the answer is 401.
    QCOMPARE(m_api->get(QStringLiteral("/corvale/sys/getNotice/%1").arg(id), b.token).code, 404);
    QCOMPARE(m_api->get(QStringLiteral("/corvale/sys/getNotice/%1").arg(id)).code, 401);

    // Not addressed to b: b saw nothing. A notice to everyone reaches both.
    const auto all = m_api->post(QStringLiteral("/corvale/admin/notice"),
                                 {{QStringLiteral("noticeTitle"), QStringLiteral("全体通知")},
                                  {QStringLiteral("noticeContent"), QStringLiteral("大家好")}});
    QCOMPARE(all.code, 200);
    // Needed for a, who already holds the first notice.
    auto isAll = [](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("noticeTitle")].toString() ==
               QStringLiteral("全体通知");
    };
    QVERIFY(wb->waitFor(QStringLiteral("SystemNotice"), isAll));
    QVERIFY(wa->waitFor(QStringLiteral("SystemNotice"), isAll));
    // The notice to everyone was posted last, so with it in hand one frame in total means that the
    // first never came to b. A barrier on this connection would add a SystemNotice and upset the
    // count.
    QCOMPARE(wb->frames(QStringLiteral("SystemNotice")).size(), 1);
    QCOMPARE(m_api
                 ->get(QStringLiteral("/corvale/sys/getNotice/%1")
                           .arg(all.data[QStringLiteral("noticeId")].toInteger()),
                       b.token)
                 .code,
             200);
}

// A notice (to the user, or to everyone) and a friend request while the user has no connection
// arrive, in order, at the next one, once; chat messages are left to the history.
void tst_DevServerMoments::pushesWaitForThoseAway() {
    // Not const: the sign-out below ends the session, and the new token has to replace the old
    // one.
    TestUser away = user(QStringLiteral("不在线"));
    const TestUser other = user(QStringLiteral("在线"));
    {
        // A connection that ends: nothing is kept for it. Ended by the server, as the session
        // signs out, so the server knows it is gone before anything below is pushed. (One the
        // client drops is gone for the server only once it has read the close, which no reply
        // to this test waits for: a push in between went into the closing connection.)
        auto before = connectUser(away);
        // The order matters: sign out, see the connection close, then sign in again. Nothing is
        // posted until then, so all that follows meets a user without a connection.
        QCOMPARE(m_api->post(QStringLiteral("/corvale/sys/logout"), {}, away.token).code, 200);
        QVERIFY(before->waitClosed());
        const auto login =
            m_api->post(QStringLiteral("/corvale/sys/login"), {{QStringLiteral("mobile"), away.mobile},
                                                               {QStringLiteral("password"), away.password},
                                                               {QStringLiteral("userDeviceId"), QString()},
                                                               {QStringLiteral("byBearToken"), false}});
        QCOMPARE(login.code, 200);
        away.token = login.data[QStringLiteral("token")].toString();
    }
    const auto mine = m_api->post(QStringLiteral("/corvale/admin/notice"),
                                  {{QStringLiteral("noticeTitle"), QStringLiteral("给你的")},
                                   {QStringLiteral("noticeContent"), QStringLiteral("一")},
                                   {QStringLiteral("userIds"), QJsonArray{away.id}}});
    QCOMPARE(mine.code, 200);
    const auto all = m_api->post(QStringLiteral("/corvale/admin/notice"),
                                 {{QStringLiteral("noticeTitle"), QStringLiteral("给大家的")},
                                  {QStringLiteral("noticeContent"), QStringLiteral("二")}});
    QCOMPARE(all.code, 200);
    // The third thing to be kept, after the personal notice and the one to everyone: a friendship
    // begun by the other user, which has to show up as FriendBindChange.
    QVERIFY(TestUser::befriend(*m_api, other, away));

    auto back = connectUser(away);
    auto titled = [](const QString &title) {
        return [title](const QJsonObject &m) {
            return m[QStringLiteral("content")][QStringLiteral("noticeTitle")].toString() == title;
        };
    };
    // Waits for the later of the two notices; as they have to come in order, the earlier one must
    // be there by then.
    QVERIFY(back->waitFor(QStringLiteral("SystemNotice"), titled(QStringLiteral("给大家的"))));
    QVERIFY(back->waitFor(QStringLiteral("FriendBindChange")));
    // Passed before counting, so that a notice delivered twice would be in the list by now.
    QVERIFY(barrier(*m_api, *back, away.id));
    QList<QJsonObject> notices = back->frames(QStringLiteral("SystemNotice"));
    // The barrier's own notice has the same type and is known by its title, so it is taken out
    // before the count.
    notices.removeIf([](const QJsonObject &m) {
        return m[QStringLiteral("content")][QStringLiteral("noticeTitle")].toString().startsWith(u"barrier-");
    });
    QCOMPARE(notices.size(), 2);
    // Compared by position: the personal notice was posted first and must lead, with the one to
    // everyone second.
    QCOMPARE(notices[0][QStringLiteral("content")][QStringLiteral("noticeId")].toInteger(),
             mine.data[QStringLiteral("noticeId")].toInteger());
    QCOMPARE(notices[1][QStringLiteral("content")][QStringLiteral("noticeId")].toInteger(),
             all.data[QStringLiteral("noticeId")].toInteger());
    QVERIFY(!back->has(QStringLiteral("Chatting")));
    // Ends this connection before the next one is opened, so what arrives there comes from a new
    // connect.
    back.reset();

    // Delivered once: the next connection gets nothing of it again.
    auto again = connectUser(away);
    // Anything delivered again on connecting would have arrived by the time the barrier passes,
    // which makes the two counts below conclusive.
    QVERIFY(barrier(*m_api, *again, away.id));
    QCOMPARE(again->frames(QStringLiteral("SystemNotice")).size(), 1); // the barrier's
    QVERIFY(again->frames(QStringLiteral("FriendBindChange")).isEmpty());
}

// Kept for those away for seven days on the server's clock: a notice seven days less a
// minute old still arrives, the same notice a minute past the seven days does not, and what
// was posted meanwhile does.
void tst_DevServerMoments::keptPushesExpireAfterSevenDays() {
    // Two users, so that one notice can be tried on either side of the limit: early connects just
    // before it, late just after. A single user would already have been given the notice at the
    // first connection.
    const TestUser early = user(QStringLiteral("按时上线")), late = user(QStringLiteral("久未上线"));
    // Gives the new notice's id, or -1 when the server refuses the post, a value that cannot pass
    // for a real id in the checks below.
    auto notice = [&](const QString &title, const QJsonArray &to) {
        const auto reply = m_api->post(QStringLiteral("/corvale/admin/notice"),
                                       {{QStringLiteral("noticeTitle"), title},
                                        {QStringLiteral("noticeContent"), QStringLiteral("内容")},
                                        {QStringLiteral("userIds"), to}});
        return reply.code == 200 ? reply.data[QStringLiteral("noticeId")].toInteger() : -1;
    };
    // Moves the server's clock and not the test's, so a week passes without waiting.
    auto advance = [&](qint64 ms) {
        return m_api->post(QStringLiteral("/corvale/admin/clock"), {{QStringLiteral("advanceMs"), ms}}).code;
    };
    // The ids of the real notices in order of arrival. The barrier's notice is skipped by its
    // title, so callers may pass a barrier first and still compare whole lists.
    auto kept = [&](PushClient &client) {
        QList<qint64> ids;
        for (const QJsonObject &m : client.frames(QStringLiteral("SystemNotice")))
            if (!m[QStringLiteral("content")][QStringLiteral("noticeTitle")].toString().startsWith(
                    u"barrier-"))
                ids.append(m[QStringLiteral("content")][QStringLiteral("noticeId")].toInteger());
        return ids;
    };
    constexpr qint64 Minute = 60 * 1000;
    // In milliseconds: 7 * 24 * 60 is 10080 minutes, times 60000 gives 604800000.
    constexpr qint64 Week = 7 * 24 * 60 * Minute;

    const qint64 both = notice(QStringLiteral("一周前的"), QJsonArray{early.id, late.id});
    QVERIFY(both > 0);
    // Brings the notice to 604740000 ms of age. The minute left over also gives room for the real
    // time the test itself takes.
    QCOMPARE(advance(Week - Minute), 200);
    {
        // In a block of its own, so that this connection is closed before the clock moves on.
        auto client = connectUser(early);
        QVERIFY(barrier(*m_api, *client, early.id));
        QCOMPARE(kept(*client), QList<qint64>{both});
    }
    // Together with the first step this makes 604860000 ms, one minute past the week.
    QCOMPARE(advance(2 * Minute), 200);
    // Posted after the last step, so it is new on the server's clock. Finding it alone in late's
    // list shows that expiry goes by the age of each notice and does not drop all that is kept.
    const qint64 fresh = notice(QStringLiteral("刚发的"), QJsonArray{late.id});
    auto client = connectUser(late);
    QVERIFY(barrier(*m_api, *client, late.id));
    QCOMPARE(kept(*client), QList<qint64>{fresh});

    // The clock only goes ahead.
    QCOMPARE(advance(-Minute), 400);
}

// The bodies are raw JSON in which $C stands for the shared moment's id and $AUTHOR for its
// author's; both are known only at run time, and the test fills them in.
void tst_DevServerMoments::refusals_data() {
    QTest::addColumn<QString>("actor"); // author, friend, stranger
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");

    // A plain string literal would be stored as a QString, which does not fit a QByteArray column.
    // That is why the methods and the bodies are given as explicit byte arrays.
    const QByteArray post("POST"), get("GET");
    QTest::newRow("stranger likes") << "stranger" << post << "/corvale/imFriendCircle/clickThumb"
                                    << QByteArray(R"({"circleId":$C,"isPraise":true,"praise":"[]"})") << 403;
    // 987654 is used here and below for a moment, a user and a notice that do not exist, so it
    // must stay out of the range of ids the server hands out.
    QTest::newRow("like of an unknown moment") << "friend" << post << "/corvale/imFriendCircle/clickThumb"
                                               << QByteArray(R"({"circleId":987654,"isPraise":true})") << 404;
    // A missing isPraise has to be an error of its own and not be read as false, which would mean
    // taking a like back.
    QTest::newRow("like without isPraise") << "friend" << post << "/corvale/imFriendCircle/clickThumb"
                                           << QByteArray(R"({"circleId":$C})") << 400;
    QTest::newRow("stranger comments") << "stranger" << post << "/corvale/imFriendCircleComment/handleComment"
                                       << QByteArray(R"({"friendCircleId":$C,"content":"hi"})") << 403;
    // Two spaces and not an empty string: text made of blanks only must count as empty too.
    QTest::newRow("empty comment") << "friend" << post << "/corvale/imFriendCircleComment/handleComment"
                                   << QByteArray(R"({"friendCircleId":$C,"content":"  "})") << 400;
    // The friend may comment under their own name. It is the commentUserId differing from the
    // token's user that has to bring the 403.
    QTest::newRow("comment in someone else's name")
        << "friend" << post << "/corvale/imFriendCircleComment/handleComment"
        << QByteArray(R"({"friendCircleId":$C,"content":"hi","commentUserId":$AUTHOR})") << 403;
    // The moment exists and the friend may comment on it, so the 404 can only be about the person
    // answered.
    QTest::newRow("answer to an unknown user")
        << "friend" << post << "/corvale/imFriendCircleComment/handleComment"
        << QByteArray(R"({"friendCircleId":$C,"content":"hi","replyUserId":987654})") << 404;
    QTest::newRow("friend deletes the author's moment")
        << "friend" << post << "/corvale/imFriendCircle/deleteCircle" << QByteArray(R"({"circleId":$C})")
        << 403;
    QTest::newRow("stranger reads the author's moments")
        << "stranger" << post << "/corvale/imFriendCircle/getCircleDataList2"
        << QByteArray(R"({"moreFlag":false,"pageNum":1,"pageSize":10,"userId":$AUTHOR})") << 403;
    QTest::newRow("unknown notice") << "friend" << get << "/corvale/sys/getNotice/987654" << QByteArray()
                                    << 404;
    // Zero is turned down as an id with 400, whereas a well-formed id without a notice gives 404
    // in the row above.
    QTest::newRow("notice id zero") << "friend" << get << "/corvale/sys/getNotice/0" << QByteArray() << 400;
}

void tst_DevServerMoments::refusals() {
    QFETCH(QString, actor);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    // Kept across rows, as this function runs once for each: the first row makes the users, the
    // friendship and the moment. This works because each row expects a refusal, so none of them
    // should change the moment for the next.
    static TestUser author, fr, stranger;
    static qint64 circleId = 0;
    if (author.id == 0) {
        author = user(QStringLiteral("作者"));
        fr = user(QStringLiteral("好友"));
        stranger = user(QStringLiteral("外人"));
        QVERIFY(TestUser::befriend(*m_api, author, fr));
        circleId = m_api
                       ->post(QStringLiteral("/corvale/admin/moment"),
                              {{QStringLiteral("userId"), author.id},
                               {QStringLiteral("content"), QStringLiteral("内容")}})
                       .data[QStringLiteral("circleId")]
                       .toInteger();
        // Without a real moment the rows that use $C would be answered for an unknown one, so
        // setup stops here if no id came back.
        QVERIFY(circleId > 0);
    }
    // The ids go in without quotes and so arrive as JSON numbers: with moment 7, {"circleId":$C}
    // is sent as {"circleId":7}. Bodies without a placeholder stay as they are.
    body.replace("$C", QByteArray::number(circleId));
    body.replace("$AUTHOR", QByteArray::number(author.id));
    // Any other text means the stranger, so a new row has to spell its actor exactly.
    const TestUser &who = actor == QLatin1String("author")   ? author
                          : actor == QLatin1String("friend") ? fr
                                                             : stranger;
    // Uses send and not post, because the method comes from the row and the body is already
    // serialised.
    const auto r = m_api->send(method, path, body, who.token);
    QCOMPARE(r.code, code);
    QVERIFY(!r.message.isEmpty());
}

// The moc include after it is needed because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_DevServerMoments)
#include "tst_devserver_moments.moc"

// The actions of a moment entry against the loopback backend: likes (a table of who is sent),
// the reply written into the cache and the entry, refusals; comments and answers, what is not
// sent, comments arriving by push in place; deletion; the author's profile.
#include "ListedFriend.h"
#include "LogCapture.h"
#include "MomentsFixture.h"

#include <QAbstractItemModelTester>

using namespace quorix;
using namespace quorix::test;

namespace {

// A "FriendCircle" push as the server frames it.
QString circlePush(const QJsonObject &content)
{
    // "content" goes in as a nested object, but list members inside it such as "praise" are still
    // JSON text, so a caller wraps those with jsonText first.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "FriendCircle"}, {"message", QJsonObject{{"content", content}}}})
            .toJson(QJsonDocument::Compact));
}

// The list of a like request is a string holding a JSON array, so it is parsed a second time. Each
// element becomes "id:name", the form used in the tables; an id sent as text would read as 0,
// giving "0:carol", and fail the comparison.
QStringList likersOf(const QJsonObject &request)
{
    QStringList names;
    for (const QJsonValue &v : QJsonDocument::fromJson(request.value("praise").toString().toUtf8()).array())
        names.append(QString::number(v["userId"].toInteger()) + ":" + v["userName"].toString());
    return names;
}

} // namespace

class MomentItemModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Likers "id:name" of the moment and whether the user likes it; the list sent and the new
    // state.
    void likeRequests_data()
    {
        QTest::addColumn<QStringList>("likers");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<QStringList>("sent");
        // The user's own like goes to the end: carol and dave with liked false give carol, dave,
        // alice.
        QTest::newRow("like: appended last")
            << QStringList{"12:carol", "13:dave"} << false << QStringList{"12:carol", "13:dave", "7:alice"};
        QTest::newRow("unlike: taken out, order kept")
            << QStringList{"12:carol", "7:alice", "13:dave"} << true << QStringList{"12:carol", "13:dave"};
        QTest::newRow("first like") << QStringList{} << false << QStringList{"7:alice"};
        QTest::newRow("unlike the only like") << QStringList{"7:alice"} << true << QStringList{};
    }

    void likeRequests()
    {
        QFETCH(QStringList, likers);
        QFETCH(bool, liked);
        QFETCH(QStringList, sent);
        MomentsFixture f;
        QJsonArray likes;
        // "12:carol" is cut at the first colon: 12 is the id, and whatever follows that colon is
        // the name.
        for (const QString &l : likers)
            likes.append(like(l.section(':', 0, 0).toLongLong(), l.section(':', 1)));
        f.backend.onJson(FeedPath, pageReply({momentJson(5, 9, 5, likes, {}, liked)}));
        f.openFeed();
        // The refusal keeps the case about the request alone; no reply list has to be made up for
        // each row.
        f.backend.onJson(LikePath, QJsonObject{{"code", 500}, {"message", "x"}});
        // clickThumb starts the request without waiting for it, so its arrival at the backend is
        // polled for.
        f.actions.clickThumb(f.key(5));
        QTRY_COMPARE(f.backend.count(LikePath), 1);
        const QJsonObject body = f.backend.requests(LikePath).first().json();
        QCOMPARE(body.value("circleId").toInteger(), 5);
        // The request carries the state wanted, not the one shown: an entry with liked false sends
        // true.
        QCOMPARE(body.value("isPraise").toBool(), !liked);
        // Checked before the list is read, because likersOf takes an array in place of the text
        // for an empty string. The row "unlike the only like" expects an empty list and would then
        // pass by mistake.
        QVERIFY(body.value("praise").isString());
        QCOMPARE(likersOf(body), sent);
    }

    // The reply's list is written into the cache and the entry; the entry changes in place.
    void likeReplyUpdatesTheEntry()
    {
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply({momentJson(6, 9, 6), momentJson(5, 9, 5, {like(12, "carol")})}));
        f.openFeed();
        // The tester follows the model's signals and turns an inconsistent row or change notice
        // into a failure of this case.
        QAbstractItemModelTester tester(f.feed.moments(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(f.feed.moments(), &QAbstractItemModel::modelReset);
        // The reply is set after the feed is open and before the click; it names carol and alice,
        // so the entry must grow from one like to two.
        f.backend.onJson(LikePath,
                         ChatFixture::ok(QJsonObject{{"circleId", 5},
                                                     {"isPraise", true},
                                                     {"praise", jsonText({like(12, "carol"), like(7, "alice")})}}));
        f.actions.clickThumb(f.key(5));
        QTRY_VERIFY(f.feed.moment(f.key(5))->isPraise);
        // Moment 6 is the newer one and takes row 0, so moment 5 is at row 1. The role gives names
        // only, in the order of the reply.
        QCOMPARE(f.feed.moments()->index(1).data(moments::MomentListModel::LikersRole).toStringList(),
                 (QStringList{"carol", "alice"}));
        QCOMPARE(f.cachedMoment(5)->praise.size(), 2);
        QCOMPARE(resets.size(), 0);

        // A reply without "praise" clears the likes line.
        f.backend.onJson(LikePath, ChatFixture::ok(QJsonObject{{"circleId", 5}, {"isPraise", false}}));
        f.actions.clickThumb(f.key(5));
        // The second click is an unlike. Polling for isPraise to turn false waits for this reply,
        // so the likes read next are the new ones.
        QTRY_VERIFY(!f.feed.moment(f.key(5))->isPraise);
        QVERIFY(f.feed.moment(f.key(5))->praise.isEmpty());
    }

    // A refusal shows the server's message and leaves the entry as it was; so does a reply of
    // unexpected shape (logged only).
    void refusedOrBrokenLikeChangesNothing_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        // The toast is written as its type, a colon and the text; an empty value means that no
        // toast may appear.
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QJsonObject{{"code", 403}, {"message", "无权查看该动态"}} << "err:无权查看该动态";
        // "[1" has the right JSON type, a string, but does not parse as an array.
        QTest::newRow("praise not a list")
            << ChatFixture::ok(QJsonObject{{"circleId", 5}, {"isPraise", true}, {"praise", "[1"}}) << "";
        // The list is valid here and empty. If it were applied before isPraise is checked, carol's
        // like would be lost, which the size check on the cached copy would show.
        QTest::newRow("isPraise missing") << ChatFixture::ok(QJsonObject{{"circleId", 5}, {"praise", "[]"}}) << "";
    }

    void refusedOrBrokenLikeChangesNothing()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, toast);
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply({momentJson(5, 9, 5, {like(12, "carol")})}));
        f.openFeed();
        const auto before = f.feed.moment(f.key(5));
        f.backend.onJson(LikePath, reply);
        f.actions.clickThumb(f.key(5));
        QTRY_COMPARE(f.backend.count(LikePath), 1);
        // The count reaches 1 when the request arrives, before its reply has been handled. Nothing
        // signals that a reply was refused, so without this pause the checks could pass too early.
        QTest::qWait(50);
        QCOMPARE(f.toasts, toast.isEmpty() ? QStringList{} : QStringList{toast});
        QCOMPARE(f.feed.moment(f.key(5)), before);
        QCOMPARE(f.cachedMoment(5)->praise.size(), 1);
    }

    // Which comment is answered: another user's comment is answered, an own one gives a plain
    // comment; the text goes as typed.
    void commentRequests_data()
    {
        QTest::addColumn<qint64>("commentId");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject plain{
            {"commentUserId", 7}, {"commentUserName", "alice"}, {"content", "  好 "}, {"friendCircleId", 5}};
        QJsonObject answer = plain;
        answer.insert("replyUserId", 12);
        answer.insert("replyUserName", "carol");
        QTest::newRow("plain comment") << qint64(0) << plain;
        QTest::newRow("answer to carol") << qint64(1) << answer;
        QTest::newRow("own comment clicked") << qint64(2) << plain;
    }

    void commentRequests()
    {
        QFETCH(qint64, commentId);
        QFETCH(QJsonObject, expected);
        MomentsFixture f;
        f.backend.onJson(
            FeedPath,
            pageReply({momentJson(5, 9, 5, {},
                                  {commentJson(1, 5, 12, "carol", "hi"), commentJson(2, 5, 7, "alice", "hello")})}));
        f.openFeed();
        f.backend.onJson(CommentPath, ChatFixture::ok(QJsonObject{}));
        f.actions.cleanContent();
        f.actions.setContent(QStringLiteral("  好 "));
        f.actions.handleComment(f.key(5), commentId);
        QTRY_COMPARE(f.backend.count(CommentPath), 1);
        QCOMPARE(f.backend.requests(CommentPath).first().json(), expected);
        // Nothing is added until the server pushes the comment back.
        QCOMPARE(f.feed.moment(f.key(5))->comment.size(), 2);
    }

    void blankCommentIsNotSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        // A line break and a tab count as blank too, not just spaces.
        QTest::newRow("spaces and a line break") << " \n\t ";
    }

    void blankCommentIsNotSent()
    {
        QFETCH(QString, text);
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply({momentJson(5, 9, 5)}));
        f.openFeed();
        f.backend.onJson(CommentPath, ChatFixture::ok(QJsonObject{}));
        f.actions.setContent(text);
        // This overload takes the entry itself and can be awaited. The call has ended when the
        // count is read, so 0 means that nothing was sent, not that it is still on its way.
        await(f.actions.handleComment(f.feed.moment(f.key(5))));
        QCOMPARE(f.backend.count(CommentPath), 0);
    }

    void refusedCommentShowsTheMessage()
    {
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply({momentJson(5, 9, 5)}));
        f.openFeed();
        f.backend.onJson(CommentPath, QJsonObject{{"code", 400}, {"message", "评论内容不能为空"}});
        f.actions.setContent("hi");
        await(f.actions.handleComment(f.feed.moment(f.key(5))));
        // The list holds exactly one toast, so the refusal is reported once and with the server's
        // own words.
        QCOMPARE(f.toasts, QStringList{"err:评论内容不能为空"});
        QVERIFY(f.feed.moment(f.key(5))->comment.isEmpty());
    }

    // Comments and likes pushed by the server reach the entry in place: one data change of
    // that entry, no reset and no row moved; a comment pushed twice shows once.
    void pushesUpdateTheEntryInPlace()
    {
        MomentsFixture f;
        // Moments 1 to 5 with 1 the newest, so moment 3 is at row 2.
        f.backend.onJson(FeedPath, pageReply(MomentsFixture::serverPage(1, 5, 30)));
        f.openFeed();
        QAbstractItemModelTester tester(f.feed.moments(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are set up after the feed is filled; the rows of the first page are not
        // counted.
        QSignalSpy changed(f.feed.moments(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(f.feed.moments(), &QAbstractItemModel::modelReset);
        QSignalSpy moved(f.feed.moments(), &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(f.feed.moments(), &QAbstractItemModel::rowsRemoved);

        // Comment 40 on moment 3, written by carol (12) in answer to alice (7).
        const QString reply = circlePush(commentJson(40, 3, 12, "carol", "回得好", 7, "alice"));
        f.push.handleFrame(reply);
        // Read without polling: the frame has been applied by the time handleFrame returns.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        const QVariantList comments = f.feed.moments()->index(2).data(moments::MomentListModel::CommentsRole).toList();
        QCOMPARE(comments.size(), 1);
        QCOMPARE(comments.first().toMap().value("replyUserName").toString(), QStringLiteral("alice"));
        f.push.handleFrame(reply); // delivered again
        QCOMPARE(f.feed.moment(f.key(3))->comment.size(), 1);

        // The id comes as text here, "3", while the like reply above has it as a number; both must
        // find their moment.
        f.push.handleFrame(
            circlePush(QJsonObject{{"circleId", "3"}, {"praise", jsonText({like(12, "carol")})}, {"isPraise", false}}));
        // One change for the comment and one for the like. The repeated comment added none,
        // otherwise this would be 3.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(f.feed.moments()->index(2).data(moments::MomentListModel::LikersRole).toStringList(),
                 QStringList{"carol"});
        QCOMPARE(resets.size(), 0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(removed.size(), 0);

        // About a moment not cached: nothing changes.
        f.push.handleFrame(circlePush(commentJson(41, 99, 12, "carol", "?")));
        QCOMPARE(changed.size(), 2);
    }

    void deleteOwnMoment()
    {
        MomentsFixture f;
        f.backend.onJson(FeedPath, pageReply({momentJson(6, Me, 6), momentJson(5, Me, 5)}));
        f.openFeed();
        // The first attempt is refused: the moment must stay in the feed, which shows that the
        // entry is not taken out before the server agrees.
        f.backend.onJson(DeletePath, QJsonObject{{"code", 403}, {"message", "只能删除自己的动态"}});
        await(f.actions.deleteCircle(5));
        QCOMPARE(f.toasts, QStringList{"err:只能删除自己的动态"});
        QCOMPARE(f.feedKeys(), (QStringList{f.key(6), f.key(5)}));

        // This reply replaces the refusal for the same path. Its data is null, so a deletion must
        // not depend on any data coming back.
        f.backend.onJson(DeletePath, ChatFixture::ok(QJsonValue()));
        await(f.actions.deleteCircle(5));
        // The last request is read because the refused attempt is recorded as well.
        QCOMPARE(f.backend.requests(DeletePath).last().json(), (QJsonObject{{"circleId", 5}}));
        QCOMPARE(f.feedKeys(), QStringList{f.key(6)});
        QCOMPARE(f.cachedKeys(), QStringList{f.key(6)});

        // Not in the feed any more: its cached copy still goes, the feed stays.
        f.cache(momentJson(4, Me, 4));
        await(f.actions.deleteCircle(4));
        QCOMPARE(f.cachedKeys(), QStringList{f.key(6)});
        QCOMPARE(f.feedKeys(), QStringList{f.key(6)});
    }

    void friendProfile()
    {
        MomentsFixture f;
        QSignalSpy asked(&f.actions, &moments::MomentItemModel::friendProfileRequested);
        f.store.updateContactsList(test::ListedFriend{.friendId = 12,
                                                      .userName = "carol",
                                                      .mobile = "13900000012",
                                                      .friendName = "carol",
                                                      .letter = "C",
                                                      .relationId = 300});
        f.actions.goFriendInfo(Me); // own avatar
        f.actions.goFriendInfo(44); // not a contact
        QCOMPARE(asked.size(), 0);
        f.actions.goFriendInfo(12);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("13900000012"));
    }
};

// The class is declared in a .cpp file, so its meta-object code has to be included below, after
// the class.
QTEST_MAIN(MomentItemModelTest)
#include "tst_momentitemmodel.moc"

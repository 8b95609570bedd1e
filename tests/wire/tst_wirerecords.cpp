// The friend and group-member records' required members (each missing or mistyped member fails
// the record with an error naming it; optional ones take their default), and the converters into
// the cache's records: the same message by push and by history page becomes the same cached
// message, under the stored key.
#include "store/records/ChatCodes.h"
#include "wire/ChatGroupInfoJson.h"
#include "wire/FriendWire.h"
#include "wire/GroupMemberWire.h"
#include "wire/HistoryMessageJson.h"
#include "wire/PushRecords.h"
#include "wire/RecordConverters.h"
#include "wire/ReplyRecords.h"
#include "wire/SendMsgParam.h"
#include "wire/WireError.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace quorix;
using namespace quorix::wire;

namespace {

// Holds the required and the optional members together, so that a test can spoil one member and
// leave the rest readable. friendName equals realName and friendTag is empty, which the contact
// test further down relies on.
QJsonObject friendItem()
{
    return {{"chatNumber", "c20"},
            {"friendId", 20},
            {"friendMobile", "130"},
            {"friendName", "ZED"},
            {"id", 1},
            {"mobile", "130"},
            {"status", 1},
            {"updateTime", "2025-12-06"},
            {"headImg", "h.png"},
            {"userName", "zed"},
            {"realName", "ZED"},
            {"friendTag", ""},
            {"banDel", 0},
            {"systemUser", 0}};
}

// isFriend is a real boolean and status a real number here, so that the rows which put 0 and "0"
// in their place test the type and not the value.
QJsonObject applyItem()
{
    return {{"activeStatus", 0}, {"id", 7},           {"avatar", "a.png"},  {"realName", "R"},  {"remark", "hello"},
            {"createTime", "t"}, {"isFriend", false}, {"fromWith", "7_42"}, {"userName", "u7"}, {"status", 0}};
}

// The single id, 8, is expected in both id fields of the contact that foundContact makes.
QJsonObject foundUser()
{
    return {{"id", 8},       {"userName", "u8"}, {"realName", "r8"}, {"chatNumber", "c8"}, {"signature", "s"},
            {"avatar", "a"}, {"mobile", "88"},   {"isFriend", true}, {"remark", "rm"}};
}

// Read through DelFriendJson, where userId and mobile are required and the other three members may
// be absent.
QJsonObject groupMember()
{
    return {{"userName", "m"}, {"userId", 3}, {"headImg", "h"}, {"chatNumber", "c"}, {"mobile", "1"}};
}

// A friend item with one more member, so that both that member and one of the friend item's own
// can be tested through the same reader.
QJsonObject addableFriend()
{
    QJsonObject o = friendItem();
    o.insert("initials", "Z");
    return o;
}

using Read = std::function<void(const QJsonObject &)>;

// One row of the table that drives the member tests: which fixture to spoil and which reader must
// then notice.
struct Record
{
    // The data rows refer to a record by this text, so a renamed entry needs its rows renamed as
    // well.
    const char *name;
    // A function and not a stored object, so that each use starts from a complete, unaltered
    // fixture.
    QJsonObject (*full)();
    // The record that was read is thrown away; what counts is whether the call throws.
    Read read;
};

// The list is a function-local static, built on the first call and kept until the program ends, so
// references to its entries stay valid.
const QList<Record> &records()
{
    static const QList<Record> list{
        {"FriendsItemJson", friendItem, [](const QJsonObject &o) { FriendsItemJson::fromJson(o); }},
        {"FriendApplyItemJson", applyItem, [](const QJsonObject &o) { FriendApplyItemJson::fromJson(o); }},
        {"NewFriendJson", foundUser, [](const QJsonObject &o) { NewFriendJson::fromJson(o); }},
        {"DelFriendJson", groupMember, [](const QJsonObject &o) { DelFriendJson::fromJson(o); }},
        {"AddableFriendJson", addableFriend, [](const QJsonObject &o) { AddableFriendJson::fromJson(o); }},
    };
    return list;
}

// A row that names an unknown record is a mistake in the test itself, so it ends the run through
// qFatal. That call does not come back, which is why no return follows it.
const Record &recordNamed(const QString &name)
{
    for (const Record &r : records())
        if (QLatin1String(r.name) == name)
            return r;
    qFatal("no record %s", qPrintable(name));
}

// The message both ways it reaches the client: pushed, and on a history page of its group.
QJsonObject pushed()
{
    // The push carries its group's name, type, member count and avatar itself. showTimeFlag is set
    // to true so that the test can show it is not taken over, and the body has an integer beside
    // its text.
    return {{"id", "1765000000123"},  {"chatGroupId", "g1"},    {"userId", 7},
            {"meFlag", false},        {"userName", "alice"},    {"userAvatar", "a.png"},
            {"messageType", 1},       {"contentType", 1},       {"content", QJsonObject{{"text", "hi"}, {"n", 3}}},
            {"timestamp", 0},         {"platFrom", 2},          {"showTimeFlag", true},
            {"groupName", "Team"},    {"groupType", 1},         {"memberCounts", 3},
            {"groupAvatar", "g.png"}, {"mobile", "13800000007"}};
}

// The same message id, sender and body as in pushed(), but with no group members at all: the
// converter has to take those from the conversation row. The time is a text here, not a number.
QJsonObject historyEntry()
{
    return {{"id", "1765000000123"},   {"userId", 7},
            {"userName", "alice"},     {"userAvatar", "a.png"},
            {"mobile", "13800000007"}, {"messageType", 1},
            {"contentType", 1},        {"content", QJsonObject{{"text", "hi"}, {"n", 3}}},
            {"platFrom", 2},           {"createTime", "2025-12-06 10:00:00"}};
}

// The creation time is a parameter so that a test can pass one that does not parse. The last
// message comes from user 42, the owner in most calls, and carries the name "me".
QJsonObject groupInfo(const QString &createTime)
{
    return {{"groupUser", QJsonObject{{"topFlag", 1}, {"chatStatus", 0}, {"unReadNum", 4}, {"createUser", 7}}},
            {"imGroup", QJsonObject{{"groupId", "g1"},
                                    {"groupName", "Team"},
                                    {"groupType", 1},
                                    {"memberCounts", 3},
                                    {"groupAvatar", "g.png"},
                                    {"groupStatus", 1}}},
            {"imGroupMessageRef", QJsonObject{{"lastMsgContent", "hi"},
                                              {"msgFromUserId", 42},
                                              {"userName", "me"},
                                              {"createTime", createTime},
                                              {"msgId", "m9"}}}};
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, calling the test once for each row made there.
class WireRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // Reads the unspoiled fixtures. Without this, a failure in the tests that spoil one member
    // could come from the fixture instead of from that member.
    void completeRecordsRead()
    {
        for (const Record &r : records())
            r.read(r.full());
        const FriendsItemJson f = FriendsItemJson::fromJson(friendItem());
        QCOMPARE(f.friendId, 20);
        QCOMPARE(f.friendMobile, QStringLiteral("130"));
        const FriendApplyItemJson a = FriendApplyItemJson::fromJson(applyItem());
        // The text is compared whole: "7_42" is kept as it came and not split at the underscore.
        QCOMPARE(a.fromWith, QStringLiteral("7_42"));
    }

    // Each row names a record, one of its members and the value to put there.
    void requiredMembers_data()
    {
        // The columns must be added before the rows, and a row streams its values in this same
        // order.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        // Adds two rows per member, one with it removed and one with it set to null, since a null
        // must not pass for a required member. For friendId they are "FriendsItemJson.friendId
        // missing" and "FriendsItemJson.friendId null".
        const auto missing = [](const char *record, const char *member) {
            QTest::addRow("%s.%s missing", record, member)
                << QString::fromLatin1(record) << QString::fromLatin1(member) << QJsonValue(QJsonValue::Undefined);
            QTest::addRow("%s.%s null", record, member)
                << QString::fromLatin1(record) << QString::fromLatin1(member) << QJsonValue(QJsonValue::Null);
        };
        // These ten and the four in the optional test together cover the fourteen members of the
        // fixture. A member added to the fixture belongs in one of the two lists.
        for (const char *m : {"friendId", "friendMobile", "id", "mobile", "status", "updateTime", "userName",
                              "realName", "banDel", "systemUser"})
            missing("FriendsItemJson", m);
        // Everything in the fixture but avatar, which is optional.
        for (const char *m :
             {"activeStatus", "id", "realName", "remark", "createTime", "isFriend", "fromWith", "userName", "status"})
            missing("FriendApplyItemJson", m);
        // A search result needs only these three; the other six members of its fixture may be
        // missing.
        for (const char *m : {"id", "mobile", "isFriend"})
            missing("NewFriendJson", m);
        for (const char *m : {"userId", "mobile"})
            missing("DelFriendJson", m);
        // One member of its own and one shared with the friend item, to show that both sets are
        // checked.
        missing("AddableFriendJson", "initials");
        missing("AddableFriendJson", "friendId");

        // A text of digits is not turned into a number here, so "20" fails although 20 would pass.
        QTest::newRow("friendId as text") << "FriendsItemJson"
                                          << "friendId" << QJsonValue("20");
        // 20.5 is a JSON number but no whole one; it must be refused and not cut to 20.
        QTest::newRow("friendId fractional") << "FriendsItemJson"
                                             << "friendId" << QJsonValue(20.5);
        // Nor does it work the other way: the number 130 does not become the text "130".
        QTest::newRow("friendMobile as number") << "FriendsItemJson"
                                                << "friendMobile" << QJsonValue(130);
        // Optional means that the member may be absent or null. A value of the wrong type still
        // fails the record.
        QTest::newRow("optional headImg mistyped") << "FriendsItemJson"
                                                   << "headImg" << QJsonValue(1);
        // 0 does not stand for false.
        QTest::newRow("isFriend as number") << "FriendApplyItemJson"
                                            << "isFriend" << QJsonValue(0);
        QTest::newRow("status as text") << "FriendApplyItemJson"
                                        << "status" << QJsonValue("0");
        QTest::newRow("found id as text") << "NewFriendJson"
                                          << "id" << QJsonValue("8");
        // An empty array is not treated as an absent text.
        QTest::newRow("optional avatar mistyped") << "NewFriendJson"
                                                  << "avatar" << QJsonValue(QJsonArray{});
        // true does not stand for 1.
        QTest::newRow("member userId as bool") << "DelFriendJson"
                                               << "userId" << QJsonValue(true);
    }

    // Spoils one member of a complete record and expects the reader to throw a WireError that
    // names it.
    void requiredMembers()
    {
        QFETCH(QString, record);
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        const Record &r = recordNamed(record);
        QJsonObject json = r.full();
        // Catches a misspelt member in a row. Removing a name that is not there would change
        // nothing, and the reader would be blamed for accepting the record.
        QVERIFY2(json.contains(member), "the fixture lacks the member");
        if (value.isUndefined())
            json.remove(member);
        else
            json[member] = value;
        // The dot and the colon around the name demand the whole member name: ".id:" is not found
        // in a message about ".friendId:". An exception of another type is not caught here and
        // fails the test.
        try {
            r.read(json);
            // Reached only when the reader accepted the spoiled record.
            QFAIL("read");
        } catch (const WireError &e) {
            // The error names the member, so a reply that fails can be told from the log.
            QVERIFY2(QString::fromUtf8(e.what()).contains("." + member + ":"), e.what());
        }
    }

    // The friend rows are named by the member alone. The others get a prefix, because names such
    // as headImg and avatar occur in more than one record and would give equal row names.
    void optionalMembersTakeTheirDefault_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("member");
        for (const char *m : {"chatNumber", "friendName", "headImg", "friendTag"})
            QTest::newRow(m) << "FriendsItemJson" << m;
        QTest::newRow("apply avatar") << "FriendApplyItemJson"
                                      << "avatar";
        for (const char *m : {"userName", "realName", "chatNumber", "signature", "avatar", "remark"})
            QTest::addRow("found %s", m) << "NewFriendJson" << m;
        for (const char *m : {"userName", "headImg", "chatNumber"})
            QTest::addRow("member %s", m) << "DelFriendJson" << m;
    }

    // Passes when neither read throws: first with the member gone, then with it present but null.
    void optionalMembersTakeTheirDefault()
    {
        QFETCH(QString, record);
        QFETCH(QString, member);
        const Record &r = recordNamed(record);
        QJsonObject json = r.full();
        QVERIFY2(json.contains(member), "the fixture lacks the member");
        json.remove(member);
        r.read(json);
        // Assigning through the index puts the removed member back, now holding null.
        json[member] = QJsonValue::Null;
        r.read(json);
    }

    // One unreadable entry, however deep, must fail the whole list; dropping just that entry would
    // make a friend vanish without a sign.
    void friendListReadsWholeOrNotAtAll()
    {
        QJsonObject list{
            {"myFriendList", QJsonArray{QJsonObject{{"firstLetter", "Z"}, {"friends", QJsonArray{friendItem()}}}}},
            {"myFriendsIndexList", QJsonArray{"Z"}}};
        QCOMPARE(MyFriendJson::fromJson(list).myFriendList.first().friends.first().friendId, 20);
        // The broken friend is placed second, after a good one, so the reader has already accepted
        // an entry when it meets the error.
        QJsonObject broken = friendItem();
        broken.remove("friendId");
        QJsonObject bad = list;
        bad["myFriendList"] =
            QJsonArray{QJsonObject{{"firstLetter", "Z"}, {"friends", QJsonArray{friendItem(), broken}}}};
        QVERIFY_THROWS_EXCEPTION(WireError, MyFriendJson::fromJson(bad));
        // Starts again from the good list, so that the index list is now the only thing wrong.
        bad = list;
        // The index entries must be texts; the number 1 is refused.
        bad["myFriendsIndexList"] = QJsonArray{1};
        QVERIFY_THROWS_EXCEPTION(WireError, MyFriendJson::fromJson(bad));
        // The list's outermost value must be an object, so an array fails even when it is empty.
        QVERIFY_THROWS_EXCEPTION(WireError, MyFriendJson::fromJson(QJsonArray{}));
    }

    // Sends one message down both paths, push and history page, and checks both results against
    // the same expected values.
    void pushAndHistoryGiveTheSameMessage()
    {
        // Differs from the sender's id, 7, so that a mix-up of owner and sender would show.
        const qint64 owner = 42;
        const store::ChatMsgModel byPush = cachedMessage(SendMsgParam::fromJson(pushed()), owner);
        // Gives the history entry the group id, name, type, member count and avatar that it does
        // not carry itself.
        const store::MsgListModel group =
            conversationRow(ChatGroupInfoJson::fromJson(groupInfo("2025-12-06 10:00:00")), owner);
        const store::ChatMsgModel byPage = cachedMessage(HistoryMessageJson::fromJson(historyEntry()), group, owner);

        // The key is the message id, an underscore and the owner: "1765000000123" and 42 give
        // "1765000000123_42". Were the two paths to differ here, one message would be cached under
        // two keys.
        QCOMPARE(byPush.msgKey, QStringLiteral("1765000000123_42"));
        QCOMPARE(byPage.msgKey, byPush.msgKey);
        for (const store::ChatMsgModel *m : {&byPush, &byPage}) {
            QCOMPARE(m->msgId, QStringLiteral("1765000000123"));
            QCOMPARE(m->groupId, QStringLiteral("g1"));
            // userId in the cached record is the owner of the cache, although userId on the wire
            // is the sender, which goes to sendMsgUserId.
            QCOMPARE(m->userId, owner);
            QCOMPARE(m->sendMsgUserId, 7);
            QCOMPARE(m->userName, QStringLiteral("alice"));
            QCOMPARE(m->userAvatar, QStringLiteral("a.png"));
            QCOMPARE(m->mobile, QStringLiteral("13800000007"));
            QCOMPARE(m->platFrom, 2);
            QCOMPARE(m->groupName, QStringLiteral("Team"));
            QCOMPARE(m->groupType, 1);
            QCOMPARE(m->memberCounts, 3);
            QCOMPARE(m->groupAvatar, QStringLiteral("g.png"));
            QCOMPARE(m->content.member(u"text").toString(), QStringLiteral("hi"));
            // Integers in a body stay integers in the cache.
            QVERIFY(m->content.member(u"n").isInt());
            // The time line is the list's to place, whatever the sender said.
            QVERIFY(!m->showTimeFlag);
        }
        // The time text carries no zone and is expected to be read as local time. The expected
        // value is built in local time too, so the check does not depend on the machine's zone.
        // The push is left out because its timestamp is 0.
        QCOMPARE(byPage.timestamp, QDateTime(QDate(2025, 12, 6), QTime(10, 0)).toMSecsSinceEpoch());
        // A history entry whose time is no time fails the page instead of filing it at 1970.
        QJsonObject badTime = historyEntry();
        // Still a text, so it has the right type; what fails is its meaning as a time.
        badTime["createTime"] = "yesterday";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 cachedMessage(HistoryMessageJson::fromJson(badTime), group, owner));
    }

    // Checks how the three parts of a group info are folded into one row of the conversation list.
    void conversationRowOfAGroup()
    {
        const store::MsgListModel row =
            conversationRow(ChatGroupInfoJson::fromJson(groupInfo("2025-12-06 10:00:00")), 42);
        // Formed like a message key, with the group id in front: "g1" and owner 42 give "g1_42".
        QCOMPARE(row.msgListKey, QStringLiteral("g1_42"));
        QCOMPARE(row.ownerId, 42);
        QCOMPARE(row.groupName, QStringLiteral("Team"));
        // The count arrives as the number 4 and is kept as text.
        QCOMPARE(row.unReadNum, QStringLiteral("4"));
        // The fixture's flags are numbers: topFlag 1 gives a pinned row, chatStatus 0 one that is
        // not muted, and groupStatus 1 a true chatGroupStatus.
        QVERIFY(row.isPinned);
        QVERIFY(!row.isMuted);
        QVERIFY(row.chatGroupStatus);
        QCOMPARE(row.createUser, 7);
        QCOMPARE(row.lastMsgContent, QStringLiteral("hi"));
        // The owner's own last message is labelled as the owner's, not by the name it carries.
        QCOMPARE(row.lastMsgUserName, store::OwnSenderLabel);
        // For owner 9 the last message, sent by 42, is someone else's, so the name it carries is
        // used.
        QCOMPARE(conversationRow(ChatGroupInfoJson::fromJson(groupInfo("2025-12-06 10:00:00")), 9).lastMsgUserName,
                 QStringLiteral("me"));
        // A date in another layout is refused and not guessed at.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 conversationRow(ChatGroupInfoJson::fromJson(groupInfo("12/06/2025")), 42));
    }

    // Contacts come from two sources, the friend list and the user search, and both must fill the
    // same model.
    void contactsOfTheFriendListAndTheSearch()
    {
        QJsonObject item = friendItem();
        // The first letter is passed in because the friend item has none of its own; in the list
        // it stands on the group around the friends.
        store::ContactsModel c = listedContact(FriendsItemJson::fromJson(item), "Z");
        QCOMPARE(c.friendId, 20);
        // The friend item has two ids: its own id, 1, and friendId, 20. They must not be swapped.
        QCOMPARE(c.id, 1);
        QCOMPARE(c.mobile, QStringLiteral("130"));
        QCOMPARE(c.avatar, QStringLiteral("h.png"));
        QCOMPARE(c.firstLetter, QStringLiteral("Z"));
        QCOMPARE(c.friendName, QStringLiteral("ZED"));
        QVERIFY(c.isFriend);
        QCOMPARE(c.ownerId, 0); // the cache's to set
        // The remark replaces the relation's name only where that is the real name.
        item["friendTag"] = QStringLiteral("老友");
        // friendName and realName are both "ZED" here, so the tag wins.
        QCOMPARE(listedContact(FriendsItemJson::fromJson(item), "Z").friendName, QStringLiteral("老友"));
        // Now the name differs from the real name "ZED", so it stays although the tag is still
        // set.
        item["friendName"] = QStringLiteral("Zed Z");
        QCOMPARE(listedContact(FriendsItemJson::fromJson(item), "Z").friendName, QStringLiteral("Zed Z"));

        const store::ContactsModel u = foundContact(NewFriendJson::fromJson(foundUser()));
        QCOMPARE(u.friendId, 8);
        // A search result has one id only, and it fills both fields.
        QCOMPARE(u.id, 8);
        QCOMPARE(u.mobile, QStringLiteral("88"));
        QCOMPARE(u.remark, QStringLiteral("rm"));
        QCOMPARE(u.signature, QStringLiteral("s"));
        QVERIFY(u.isFriend);
    }

    // A pushed notice or moment change that cannot be read is refused whole (nothing cached).
    void pushedRecordsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QJsonObject>("content");
        // A readable notice; the rows that follow spoil it in one place each, so a refusal has a
        // single cause.
        const QJsonObject notice{
            {"noticeId", "17"}, {"noticeType", 2}, {"noticeTitle", "t"}, {"createTime", "1765000000000"}};
        // Takes the object by value, so the shared notice stays whole for the next row.
        const auto without = [](QJsonObject o, const char *member) {
            o.remove(QLatin1String(member));
            return o;
        };
        const auto with = [](QJsonObject o, const char *member, const QJsonValue &v) {
            o.insert(QLatin1String(member), v);
            return o;
        };
        QTest::newRow("notice without title") << "SystemNotice" << without(notice, "noticeTitle");
        QTest::newRow("notice title a number") << "SystemNotice" << with(notice, "noticeTitle", 5);
        // An id may be a text of digits such as "17", but one stray letter spoils it.
        QTest::newRow("notice id not digits") << "SystemNotice" << with(notice, "noticeId", "17a");
        QTest::newRow("notice id a bool") << "SystemNotice" << with(notice, "noticeId", true);
        QTest::newRow("notice without creation") << "SystemNotice" << without(notice, "createTime");
        // The base notice has no updateTime, so this row adds one: the member may be absent, but
        // when present it must be digits.
        QTest::newRow("notice update not digits") << "SystemNotice" << with(notice, "updateTime", "soon");
        // The likes travel as a text that itself holds JSON. A real array in that place is
        // refused.
        QTest::newRow("likes not text") << "FriendCircle"
                                        << QJsonObject{{"circleId", 5}, {"praise", QJsonArray{}}, {"isPraise", true}};
        // This text is valid JSON, but it holds an object where a list is needed.
        QTest::newRow("likes not a list")
            << "FriendCircle" << QJsonObject{{"circleId", 5}, {"praise", "{}"}, {"isPraise", true}};
    }

    void pushedRecordsRefused()
    {
        QFETCH(QString, code);
        QFETCH(QJsonObject, content);
        // Both readers expect the record under "content" of the pushed message, so the row's
        // object is wrapped here.
        const QJsonObject message{{"content", content}};
        if (code == QLatin1String("SystemNotice"))
            QVERIFY_THROWS_EXCEPTION(WireError, NoticePushJson::fromJson(message));
        else
            QVERIFY_THROWS_EXCEPTION(WireError, MomentPushJson::fromJson(message));
    }

    // The counterpart of the refusals: the looser forms that pushes may use and that must still be
    // read.
    void pushedNoticeAndMomentRead()
    {
        // The id is a number here and the type a text with spaces around its digit, while the
        // refusal rows start from a text id and a number type. Both forms must read.
        const store::SystemNoticeModel n =
            cachedNotice(NoticePushJson::fromJson({{"content", QJsonObject{{"noticeId", 17},
                                                                           {"noticeType", " 2 "},
                                                                           {"noticeTitle", "t"},
                                                                           {"noticeContent", "<p>x</p>"},
                                                                           {"createTime", 1765000000000LL},
                                                                           {"updateTime", QJsonValue::Null}}}}),
                         7);
        QCOMPARE(n.noticeKey, QStringLiteral("17_7"));
        QCOMPARE(n.noticeType, 2);
        // updateTime came as null, so the creation time is expected in its place.
        QCOMPARE(n.updateTime, 1765000000000LL);
        QCOMPARE(n.ownerId, 7);

        const MomentPushJson likes = MomentPushJson::fromJson(
            {{"content",
              QJsonObject{{"circleId", 5}, {"praise", R"([{"userId":12,"userName":"c"}])"}, {"isPraise", true}}}});
        // The circle id was sent as the number 5 and is kept as text.
        QCOMPARE(likes.circleId, QStringLiteral("5"));
        QVERIFY(!likes.comment);
        QCOMPARE(likes.likes.size(), 1);
        QVERIFY(likes.isPraise);
        // Without both like members it is a comment, on "friendCircleId".
        const MomentPushJson comment = MomentPushJson::fromJson({{"content", QJsonObject{{"commentId", 88},
                                                                                         {"friendCircleId", 5},
                                                                                         {"circleId", 99},
                                                                                         {"content", "nice"},
                                                                                         {"commentUserId", 12},
                                                                                         {"commentUserName", "c"},
                                                                                         {"createTime", 1LL},
                                                                                         {"delFlag", 0},
                                                                                         {"isPraise", true}}}});
        // 5 is friendCircleId; the 99 under circleId is ignored. isPraise was sent too, but
        // without praise it does not make this a like.
        QCOMPARE(comment.circleId, QStringLiteral("5"));
        QVERIFY(comment.comment);
        // No reply target was sent, which reads as 0.
        QCOMPARE(comment.comment->replyUserId, 0);
    }

    // Covers replies that carry a single object. The read column holds the text expected from it.
    void singleReplies_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("read"); // empty: refused
        const QJsonObject notice{{"noticeTitle", "t"}, {"noticeContent", "<p>c</p>"}, {"createTime", "2025-12-06"}};
        QTest::newRow("notice") << "notice" << QJsonValue(notice) << "t";
        // Makes two rows per member from one copy: first without the member, then with the number
        // 1 put back in its place.
        for (const char *m : {"noticeTitle", "noticeContent", "createTime"}) {
            QJsonObject o = notice;
            o.remove(QLatin1String(m));
            QTest::addRow("notice without %s", m) << "notice" << QJsonValue(o) << "";
            o.insert(QLatin1String(m), 1);
            QTest::addRow("notice %s a number", m) << "notice" << QJsonValue(o) << "";
        }
        QTest::newRow("notice not an object") << "notice" << QJsonValue(QJsonArray{}) << "";
        // The made conversation's id comes as text or as a number; none or empty is refused.
        QTest::newRow("chat id text") << "single" << QJsonValue(QJsonObject{{"groupId", "s1"}}) << "s1";
        QTest::newRow("chat id number") << "single" << QJsonValue(QJsonObject{{"groupId", 12}}) << "12";
        QTest::newRow("chat id empty") << "single" << QJsonValue(QJsonObject{{"groupId", ""}}) << "";
        QTest::newRow("chat id missing") << "single" << QJsonValue(QJsonObject{}) << "";
        // A default-built QJsonValue is null, the case of a reply that has no data.
        QTest::newRow("chat data null") << "single" << QJsonValue() << "";
        // A launched group's id is a text.
        QTest::newRow("group id text") << "launched" << QJsonValue(QJsonObject{{"groupId", "g9"}}) << "g9";
        // Stricter than the single chat, where the number 12 is accepted and becomes "12".
        QTest::newRow("group id number") << "launched" << QJsonValue(QJsonObject{{"groupId", 9}}) << "";
        QTest::newRow("group id null") << "launched" << QJsonValue(QJsonObject{{"groupId", QJsonValue::Null}}) << "";
    }

    void singleReplies()
    {
        QFETCH(QString, record);
        QFETCH(QJsonValue, data);
        QFETCH(QString, read);
        // Reads the row's data with the reader its record names and returns the one text to
        // compare. It is a lambda so that the read happens inside the macro that expects the
        // throw.
        const auto readOf = [&] {
            if (record == QLatin1String("notice"))
                return NoticeDetailsJson::fromJson(data).noticeTitle;
            if (record == QLatin1String("single"))
                return SingleChatJson::fromJson(data).groupId;
            return LaunchedGroupJson::fromJson(data).groupId;
        };
        // No row expects an empty text as a successful result, so empty is free to mean refused.
        if (read.isEmpty())
            QVERIFY_THROWS_EXCEPTION(WireError, readOf());
        else
            QCOMPARE(readOf(), read);
    }
};

// Supplies main() with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(WireRecordsTest)
#include "tst_wirerecords.moc"

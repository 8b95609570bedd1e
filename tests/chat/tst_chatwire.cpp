// The chat wire records: defaults, required members, mistyped members, the mobile number
// given as a number, the round trip of the WebSocket message record, the request bodies,
// and ids of sent messages that never repeat.
#include "chat/MessageIdGenerator.h"
#include "wire/ChatGroupInfoJson.h"
#include "wire/ChatRequestParams.h"
#include "wire/HistoryMessageJson.h"
#include "wire/MemberItemJson.h"
#include "wire/SendMsgParam.h"
#include "wire/WireError.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorix;
using namespace quorix::wire;
using quorix::chat::MessageIdGenerator;

namespace {

// A message with all 17 members set. groupType 0 and memberCounts 2 differ from the defaults 1 and
// 0 that sendMsgParamDefaults expects, so a parser that skipped them would fail the round trip.
// The other tests change a copy of this object, and a member added to SendMsgParam::toJson has to
// be added here as well.
QJsonObject fullMessage()
{
    return QJsonObject{{"id", "1765000000123"},
                       {"chatGroupId", "g1"},
                       {"userId", 7},
                       {"meFlag", true},
                       {"userName", "alice"},
                       {"userAvatar", "a.png"},
                       {"messageType", 1},
                       {"contentType", 1},
                       {"content", QJsonObject{{"text", "hi"}}},
                       {"timestamp", 1765000000124LL},
                       {"platFrom", 1},
                       {"showTimeFlag", false},
                       {"groupName", "Team"},
                       {"groupType", 0},
                       {"memberCounts", 2},
                       {"groupAvatar", "g.png"},
                       {"mobile", "13800000001"}};
}

// True only when parse throws WireError. An exception of another type is not caught here and
// leaves the test function, so it can't pass for a proper rejection.
template<typename F>
bool throwsWireError(F parse)
{
    try {
        parse();
    } catch (const wire::WireError &) {
        return true;
    }
    return false;
}

} // namespace

// Each test builds its own records and shares no state with the others, so one can be run alone or
// moved. Where a slot has a partner ending in _data, Qt Test calls that one first and then runs
// the slot once for each row it added.
class ChatWireTest : public QObject
{
    Q_OBJECT

private slots:
    void sendMsgParamRoundTrip()
    {
        const wire::SendMsgParam p = wire::SendMsgParam::fromJson(fullMessage());
        // QJsonObject compares by key and value, not by the order of insertion. A member that
        // toJson drops, renames, adds or writes with another type makes the two sides differ.
        QCOMPARE(p.toJson(), fullMessage());
        // The value needs more than 32 bits, so a timestamp narrowed to int on the way would show
        // here.
        QCOMPARE(p.timestamp, 1765000000124LL);
        QCOMPARE(p.contentObject().value("text").toString(), QStringLiteral("hi"));
    }

    void sendMsgParamDefaults()
    {
        QJsonObject json = fullMessage();
        for (const char *key : {"groupType", "memberCounts", "chatGroupId", "userName", "userAvatar", "groupName",
                                "groupAvatar", "mobile", "content"})
            json.remove(QLatin1String(key));
        // groupAvatar comes back as an explicit null while the other text members stay absent:
        // both forms must end as an empty string and log the same kind of line.
        json.insert("groupAvatar", QJsonValue::Null);
        // ignoreMessage also demands the message: the test fails if one of these six debug lines
        // is not logged. The texts must therefore match the parser's wording exactly, and they
        // have to be registered before fromJson runs.
        for (const char *line : {"chatGroupId 为null", "userName 为null", "userAvatar 为null", "groupName 为null",
                                 "groupAvatar 为null", "mobile 为null"})
            QTest::ignoreMessage(QtDebugMsg, line);
        const wire::SendMsgParam p = wire::SendMsgParam::fromJson(json);
        QCOMPARE(p.groupType, 1);
        QCOMPARE(p.memberCounts, 0);
        QCOMPARE(p.chatGroupId, QString());
        QCOMPARE(p.groupAvatar, QString());
        // Absent content is a null value, not an empty object, so the two stay distinguishable.
        QVERIFY(p.content.isNull());
    }

    void mobileGivenAsNumberBecomesText()
    {
        QJsonObject json = fullMessage();
        // Eleven digits don't fit in 32 bits, and the text must come out as plain digits, with no
        // exponent or decimal point.
        json["mobile"] = 13800000002LL;
        QCOMPARE(wire::SendMsgParam::fromJson(json).mobile, QStringLiteral("13800000002"));
    }

    void sendMsgParamRejects_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        // The eight members without a default. Those removed in sendMsgParamDefaults are left out
        // here, because their absence is accepted.
        for (const char *key :
             {"id", "userId", "meFlag", "messageType", "contentType", "timestamp", "platFrom", "showTimeFlag"})
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("id as number") << "id" << QJsonValue(5);
        QTest::newRow("userId as text") << "userId" << QJsonValue("7");
        // A fraction is refused, not cut to 7.
        QTest::newRow("userId fractional") << "userId" << QJsonValue(7.5);
        QTest::newRow("meFlag as number") << "meFlag" << QJsonValue(1);
        // groupType and userName may be absent, but a value of the wrong type is still an error
        // and doesn't fall back to the default. Only mobile is shown to accept a number in place
        // of text.
        QTest::newRow("groupType as text") << "groupType" << QJsonValue("1");
        QTest::newRow("userName as number") << "userName" << QJsonValue(3);
    }

    void sendMsgParamRejects()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = fullMessage();
        if (value.isUndefined())
            json.remove(key);
        else
            json[key] = value;
        QVERIFY(throwsWireError([&] { wire::SendMsgParam::fromJson(json); }));
    }

    void groupRecordDefaults()
    {
        // Each part is given few members or none, so the checks below see what the parser fills in
        // by itself. The three flags checked come out true when absent, unlike a plain false for a
        // missing bool.
        const QJsonObject json{
            {"groupUser", QJsonObject{{"unReadNum", 3}}},
            {"imGroup", QJsonObject{{"groupId", "g1"}, {"groupType", 1}, {"groupName", QJsonValue::Null}}},
            {"imGroupMessageRef", QJsonObject{}}};
        const wire::ChatGroupInfoJson info = wire::ChatGroupInfoJson::fromJson(json);
        QVERIFY(info.groupUser.showOptionFlag);
        QCOMPARE(info.groupUser.unReadNum, 3);
        QCOMPARE(info.imGroup.groupName, QString());
        QVERIFY(info.imGroupMessageRef.meFlag);
        QVERIFY(info.imGroupMessageRef.revertFlag);
        // The output is compared with a second pass, not with the input, since toJson also writes
        // the members the input lacked.
        QCOMPARE(wire::ChatGroupInfoJson::fromJson(info.toJson()).toJson(), info.toJson());
        // The parts came in with 3, 1 and 0 members and go out with 13, 14 and 13, so defaulted
        // members are written too. Adding a member to one of these records changes its number
        // here.
        QCOMPARE(info.toJson().value("imGroup").toObject().keys().size(), 13);
        QCOMPARE(info.toJson().value("groupUser").toObject().keys().size(), 14);
        QCOMPARE(info.toJson().value("imGroupMessageRef").toObject().keys().size(), 13);
    }

    void groupRecordNeedsItsThreeParts_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("groupUser") << "groupUser";
        QTest::newRow("imGroup") << "imGroup";
        QTest::newRow("imGroupMessageRef") << "imGroupMessageRef";
    }

    void groupRecordNeedsItsThreeParts()
    {
        QFETCH(QString, missing);
        QJsonObject json{
            {"groupUser", QJsonObject{}}, {"imGroup", QJsonObject{}}, {"imGroupMessageRef", QJsonObject{}}};
        json.remove(missing);
        QVERIFY(throwsWireError([&] { wire::ChatGroupInfoJson::fromJson(json); }));
        // The part is back, but with mistyped members. One object serves all three rows, so each
        // part must refuse at least one of these values.
        json[missing] = QJsonObject{{"topFlag", "1"}, {"groupType", "1"}, {"meFlag", "yes"}};
        QVERIFY(throwsWireError([&] { wire::ChatGroupInfoJson::fromJson(json); }));
    }

    void memberNeedsUserIdAndCreateUser()
    {
        const wire::MemberItemJson m = wire::MemberItemJson::fromJson({{"userId", 9}, {"createUser", 7}});
        QCOMPARE(m.userId, 9);
        QCOMPARE(m.userName, QString());
        // Either id alone is not enough, while the missing userName above simply became empty.
        QVERIFY(throwsWireError([&] { wire::MemberItemJson::fromJson({{"userId", 9}}); }));
        QVERIFY(throwsWireError([&] { wire::MemberItemJson::fromJson({{"createUser", 7}}); }));
    }

    void historyMessageRequiresItsMembers()
    {
        const QJsonObject ok{{"id", "5"},        {"userId", 9},   {"messageType", 1},
                             {"contentType", 1}, {"platFrom", 2}, {"createTime", "2025-12-06 10:00:00"}};
        const wire::HistoryMessageJson h = wire::HistoryMessageJson::fromJson(ok);
        QCOMPARE(h.createTime, QStringLiteral("2025-12-06 10:00:00"));
        QCOMPARE(h.mobile, QString());
        // The loop takes its keys from the valid record, so every member put there is checked as
        // required. An optional one such as mobile must stay out of it, or its row of the loop
        // would fail.
        for (const QString &key : ok.keys()) {
            QJsonObject broken = ok;
            broken.remove(key);
            QVERIFY(throwsWireError([&] { wire::HistoryMessageJson::fromJson(broken); }));
        }
    }

    void requestBodies()
    {
        QCOMPARE(wire::ChatGroupListParam{}.toJson(), (QJsonObject{{"pageNumber", 1}, {"pageSize", 500}}));
        QCOMPARE(wire::GetChatGroupInfoParam{"g1"}.toJson(), (QJsonObject{{"chatGroupId", "g1"}}));
        // The values are given by position, so they depend on the order of the struct's fields.
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The member names differ between requests: pageNum and groupId here,
        // pageNumber and chatGroupId above.
        QCOMPARE((wire::MessageListParam{"g1", 1, 3}.toJson()),
                 (QJsonObject{{"groupId", "g1"}, {"pageNum", 1}, {"pageSize", 3}}));
        // The two ids differ so that swapping sender and receiver would be noticed.
        QCOMPARE((wire::CreateSingleChatParam{"bob", 9, 7}.toJson()),
                 (QJsonObject{{"friendName", "bob"}, {"fromUser", 9}, {"toUser", 7}}));
    }

    void messageIdsNeverRepeat()
    {
        // One generator serves all the calls, and each result depends on those before it. The
        // expected id is the given time or the last id plus one, whichever is larger: after 1002,
        // time 1001 gives 1003, and after 5000, time 4000 gives 5001.
        MessageIdGenerator ids;
        QCOMPARE(ids.next(1000), QStringLiteral("1000"));
        QCOMPARE(ids.next(1000), QStringLiteral("1001"));
        QCOMPARE(ids.next(1000), QStringLiteral("1002"));
        QCOMPARE(ids.next(1001), QStringLiteral("1003")); // still behind the last id
        QCOMPARE(ids.next(5000), QStringLiteral("5000"));
        QCOMPARE(ids.next(4000), QStringLiteral("5001")); // the clock was set back
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ChatWireTest)
#include "tst_chatwire.moc"

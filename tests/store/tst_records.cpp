// The nine cache records: field layouts through real box files, defaults, required fields
// and the JSON forms.

#include "store/BoxStore.h"
#include "store/records/JsonValues.h"
#include "store/records/RecordKeys.h"
#include "store/records/Records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix::store;

namespace {

// Builds a moment with one like and one comment nested in it, so that a single round trip also
// covers lists of records and non-ASCII text. The circleKey "5_1" matches circleId 5 and belongId
// 1 joined by "_", and it is also the key the moment is stored under. Members not set here keep
// their defaults.
std::shared_ptr<MomentModel> moment() {
    auto m = std::make_shared<MomentModel>();
    m->circleId = 5;
    m->userId = 7;
    m->content = QStringLiteral("今天");
    m->fileList = {QStringLiteral("a.png"), QStringLiteral("b.png")};
    auto like = std::make_shared<PraiseJsonModel>();
    like->userId = 8;
    like->userName = QStringLiteral("八");
    m->praise = {like};
    auto c = std::make_shared<CommentJsonModel>();
    c->commentId = 1;
    c->friendCircleId = 5;
    c->content = QStringLiteral("好");
    c->commentUserId = 8;
    c->commentUserName = QStringLiteral("八");
    c->createTime = 1765000000000;
    m->comment = {c};
    m->createTime = QStringLiteral("2026-12-15 10:00:00");
    m->userName = QStringLiteral("七");
    m->createTimeStr = QStringLiteral("刚刚");
    m->circleKey = QStringLiteral("5_1");
    m->belongId = 1;
    return m;
}

} // namespace

// The store tests share m_dir, so what one slot writes is still on disk for the next. Qt Test runs
// slots in declaration order, and that matters here: requiredFieldMissingFailsTheOpen() leaves a
// record in chatMsgBox that makes a later open with the record codecs throw, so a round trip
// through that box has to come before it.
class TestRecords : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the record into a box, reopens the box and returns what it reads back.
    std::shared_ptr<BoxObject> roundTrip(const QString &box, const BoxKey &key,
                                         std::shared_ptr<BoxObject> record) {
        {
            // This store lives only in the inner scope and is destroyed before the second one
            // opens the same directory.
            BoxStore store(m_dir.path());
            registerRecordCodecs(store.codecs());
            store.openBox(box)->put(key, BoxValue(record));
        }
        // A new store has to take the record from the box file, so the comparison is not made
        // against the very object that was put.
        BoxStore store(m_dir.path());
        registerRecordCodecs(store.codecs());
        return store.openBox(box)->get(key).toRecord();
    }

private slots:
    // Records come back as the base type. The cast gives null when the stored type was read as
    // another one, which is why it is tested before equals(). Likes and comments have no box here
    // and travel inside the moment.
    void everyTypeRoundTrips() {
        auto row = std::make_shared<MsgListModel>();
        row->groupId = QStringLiteral("g1");
        row->unReadNum = QStringLiteral("3");
        row->isMuted = true;
        row->msgListKey = QStringLiteral("g1_1");
        auto back = std::dynamic_pointer_cast<MsgListModel>(roundTrip("msgListBox", "g1_1", row));
        QVERIFY(back && back->equals(*row));

        auto msg = std::make_shared<ChatMsgModel>();
        msg->content = BoxValue::fromMap({{BoxValue("n"), BoxValue(12)}, {BoxValue("x"), BoxValue(1.5)}});
        msg->msgKey = QStringLiteral("9_1");
        auto msgBack = std::dynamic_pointer_cast<ChatMsgModel>(roundTrip("chatMsgBox", "9_1", msg));
        QVERIFY(msgBack && msgBack->equals(*msg));
        QVERIFY(msgBack->content.member(u"n").isInt());    // integers stay integers...
        QVERIFY(msgBack->content.member(u"x").isDouble()); // ...and doubles doubles

        auto call = std::make_shared<CallRecordModel>();
        // Text with a trailing zero shows a change of type: taken through a number, "12.50" would
        // come back as 12.5.
        call->duration = BoxValue(QStringLiteral("12.50"));
        call->recordKey = QStringLiteral("4_1");
        auto callBack = std::dynamic_pointer_cast<CallRecordModel>(roundTrip("callRecordBox", "4_1", call));
        QCOMPARE(callBack->duration, BoxValue("12.50"));

        auto m = moment();
        auto momentBack = std::dynamic_pointer_cast<MomentModel>(roundTrip("momentModel", "5_1", m));
        QVERIFY(momentBack && momentBack->equals(*m));
        QCOMPARE(momentBack->praise.at(0)->userName, QStringLiteral("八"));

        auto notice = std::make_shared<SystemNoticeModel>();
        notice->noticeKey = QStringLiteral("3_1");
        auto noticeBack =
            std::dynamic_pointer_cast<SystemNoticeModel>(roundTrip("systemNoticeModel", "3_1", notice));
        QVERIFY(noticeBack && noticeBack->equals(*notice));
    }

    void storedLayout() {
        // unReadNum is text, and fields go out in index order.
        auto row = std::make_shared<MsgListModel>();
        row->unReadNum = QStringLiteral("3");
        const RecordFields fields = row->toFields();
        // The indices must run from 0 to 14 without a gap, each equal to its position. The index
        // is what ties a stored value to its member, so renumbering one would make existing files
        // read into the wrong place.
        QCOMPARE(fields.size(), size_t(15));
        for (size_t i = 0; i < fields.size(); ++i)
            QCOMPARE(int(fields[i].first), int(i));
        QVERIFY(fields[8].second.isString());
        QCOMPARE(fields[8].second.toString(), QStringLiteral("3"));
    }

    void olderContactsReadWithDefaults() {
        // A contact written before fields 15 and 16 existed.
        auto contact = std::make_shared<ContactsModel>();
        // Both are set to 1 so that the 0 read back can only be the default and not a value that
        // was carried over.
        contact->banDel = 1;
        contact->systemUser = 1;
        RecordFields old = contact->toFields();
        // Keeps indices 0 to 14. Cutting by position works only because toFields() puts the fields
        // out in index order.
        old.resize(15);
        auto back = ContactsModel::fromFields(FieldTable(old));
        QCOMPARE(back->banDel, 0);
        QCOMPARE(back->systemUser, 0);
        QVERIFY(!back->showLetterHeader);
    }

    void requiredFieldMissingFailsTheOpen() {
        {
            BoxStore store(m_dir.path());
            // The record codecs are not registered in this store. The incomplete record is written
            // as a generic one, with a bare type number and a field list.
            store.codecs().setGenericFallback(true);
            auto msg = std::make_shared<ChatMsgModel>();
            RecordFields fields = msg->toFields();
            // Erases by position, which equals the index here. The other fields keep their own
            // numbers, so the reader meets a gap between 2 and 4, not a shifted list.
            fields.erase(fields.begin() + 3); // userName
            // The 2 has to be the type number ChatMsgModel is registered under, or the reopened
            // box would not report a field of that model.
            store.openBox("chatMsgBox")->put("77_1", BoxValue(std::make_shared<GenericRecord>(2, fields)));
        }
        BoxStore store(m_dir.path());
        registerRecordCodecs(store.codecs());
        try {
            // The failure is expected from opening the box, before any key is asked for, so the
            // message itself has to name the box and the key. The box name appears there in lower
            // case.
            store.openBox("chatMsgBox");
            QFAIL("opened");
        } catch (const BoxError &e) {
            QVERIFY2(e.message().contains("\"chatmsgbox\"") && e.message().contains("\"77_1\"") &&
                         e.message().contains("field 3 (userName) is missing"),
                     qPrintable(e.message()));
        }
    }

    void momentFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // fileList, praise and comment are strings that themselves contain JSON, hence the double
        // escaping. "content" is left out on purpose, as the test checks its default.
        const QByteArray good = "{\"circleId\":5,\"userId\":7,\"fileList\":\"[\\\"a\\\",\\\"b\\\"]\","
                                "\"releaseType\":1,\n            "
                                "\"praise\":\"[{\\\"userId\\\":8,\\\"userName\\\":\\\"x\\\"}]\",\"comment\":"
                                "\"[]\",\"createTime\":\"t\",\"publicStatus\":0,\"delFlag\":0,\n            "
                                "\"userName\":\"u\",\"createTimeStr\":\"s\",\"isPraise\":false,\"circleKey\":"
                                "\"5_1\",\"belongId\":1}";
        QTest::newRow("good") << good << QString();
        // Each bad row changes one thing in a copy of the good text. If the searched text no
        // longer occurs, replace() changes nothing and the row fails with "built a moment from bad
        // input", so edit both together.
        QTest::newRow("missing releaseType")
            << QByteArray(good).replace("\"releaseType\":1,", "") << "\"releaseType\" is missing";
        QTest::newRow("circleId as text") << QByteArray(good).replace("\"circleId\":5", "\"circleId\":\"5\"")
                                          << "\"circleId\" is not an integer";
        QTest::newRow("fileList not an array")
            << QByteArray(good).replace("\"[\\\"a\\\",\\\"b\\\"]\"", "\"a\"")
            << "\"fileList\" is not a JSON array";
        // The pattern includes the backslashes, so it matches only the userName inside the like.
        // The moment's own userName stays, and the error must come from the nested record.
        QTest::newRow("like without name")
            << QByteArray(good).replace(",\\\"userName\\\":\\\"x\\\"", "") << "\"userName\" is missing";
    }
    void momentFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // Text that does not parse gives an empty object. This keeps a typo in a row from passing
        // as a refusal by fromJson().
        QVERIFY(!object.isEmpty());
        try {
            auto m = MomentModel::fromJson(object);
            QVERIFY2(error.isEmpty(), "built a moment from bad input");
            QCOMPARE(m->fileList, QStringList({"a", "b"}));
            QCOMPARE(m->content, QString()); // default ""
            QCOMPARE(m->praise.size(), 1);
        } catch (const BoxError &e) {
            // An empty error marks the row that must succeed. It needs its own test because every
            // string contains the empty string.
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        }
    }

    void chatMsgJsonForm() {
        auto msg = std::make_shared<ChatMsgModel>();
        msg->msgId = QStringLiteral("1");
        msg->content =
            boxValueFromJson(QJsonDocument::fromJson("{\"text\":\"hi\",\"n\":3,\"f\":2.5}").object());
        const QJsonObject json = msg->toJson();
        // Only two members were set, so the count shows that unset ones are written as well.
        QCOMPARE(json.size(), 18);
        // Qt turns a JSON number held as an integer into LongLong and others into Double, so this
        // tells 3 from 3.0.
        QCOMPARE(json.value("content").toObject().value("n").toVariant().typeId(), int(QMetaType::LongLong));
        QCOMPARE(json.value("content").toObject().value("f").toDouble(), 2.5);
        QVERIFY(msg->content.member(u"n").isInt());
        QVERIFY(msg->content.member(u"f").isDouble());
    }

    // The keys are part of the files: each kind written out to the byte, as earlier builds did.
    void recordKeysAreTheStoredForm_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("message") << RecordKeys::message("1735689600123", 42) << "1735689600123_42";
        QTest::newRow("conversation") << RecordKeys::conversation("g-7", 42) << "g-7_42";
        QTest::newRow("notices row") << RecordKeys::conversation("-99", 42) << "-99_42";
        QTest::newRow("call record") << RecordKeys::callRecord("m1", 7) << "m1_7";
        // The number and text overloads must agree, or one moment would be stored under two keys.
        QTest::newRow("moment by number") << RecordKeys::moment(qint64(31), 42) << "31_42";
        QTest::newRow("moment by text") << RecordKeys::moment(QStringLiteral("31"), 42) << "31_42";
        // This owner is 2^53 + 1, which a double cannot hold: passing through one would end the
        // key in 992 instead of 993.
        QTest::newRow("notice") << RecordKeys::notice(5, 9007199254740993) << "5_9007199254740993";
        QTest::newRow("contact") << RecordKeys::contact(1001, 42) << "1001_42";
        QTest::newRow("empty id") << RecordKeys::message(QString(), 42) << "_42";
    }
    void recordKeysAreTheStoredForm() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QCOMPARE(key, stored);
        const auto parts = RecordKeys::parse(key);
        QVERIFY(parts);
        // Rebuilding with message() works for every kind in the table, since each key is the id,
        // "_" and the owner.
        QCOMPARE(RecordKeys::message(parts->id, parts->owner), stored);
    }

    void recordKeysParse_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("owner");
        QTest::newRow("plain") << "1735_42" << true << "1735" << qint64(42);
        // The owner is the part after the last "_": an id may hold "_" itself.
        QTest::newRow("id with underscore") << "a_b_42" << true << "a_b" << qint64(42);
        QTest::newRow("negative id") << "-99_42" << true << "-99" << qint64(42);
        // For a text that is not a key, the id column holds the whole text, because idOf() returns
        // it unchanged. The owner is then a filler that is not compared.
        QTest::newRow("no separator") << "1735" << false << "1735" << qint64(0);
        QTest::newRow("no owner") << "1735_" << false << "1735_" << qint64(0);
        QTest::newRow("owner not a number") << "1735_me" << false << "1735_me" << qint64(0);
        // Not what a key is written as, so not a key (it would not find the record again).
        QTest::newRow("owner with plus") << "1735_+42" << false << "1735_+42" << qint64(0);
        QTest::newRow("owner with leading zero") << "1735_042" << false << "1735_042" << qint64(0);
        QTest::newRow("owner with space") << "1735_ 42" << false << "1735_ 42" << qint64(0);
    }
    void recordKeysParse() {
        QFETCH(QString, key);
        QFETCH(bool, valid);
        QFETCH(QString, id);
        QFETCH(qint64, owner);
        const auto parts = RecordKeys::parse(key);
        QCOMPARE(bool(parts), valid);
        QCOMPARE(RecordKeys::idOf(key), id);
        // Rows marked invalid have no parts to read, so they end after the idOf() check.
        if (parts) {
            QCOMPARE(parts->id, id);
            QCOMPARE(parts->owner, owner);
        }
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

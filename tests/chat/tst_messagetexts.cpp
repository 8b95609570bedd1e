// The texts drawn instead of red-envelope and transfer messages: the placeholders, the
// receipt line's "你的" and its two length rules, and the friend-request link of code "440".
#include "chat/MessageTexts.h"

#include <QTest>

using quorix::chat::MessageTexts;

namespace {
// The signed-in user's id in the receipt rows: a body with 7 as receiveUserId or fromUserId
// concerns the user, while 9 and 12 are other people.
constexpr qint64 Me = 7;
// Exactly 20 characters, the longest name that stays whole. It must stay above Name25, which is
// built from it when the program starts.
const QString Name20 = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
const QString Name25 = Name20 + QStringLiteral("甲乙丙丁戊");
} // namespace

class MessageTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder_data()
    {
        // The column types must match the streamed values exactly, which is why the numbers in the
        // rows are wrapped in qint64. Plain string literals are accepted for a QString column.
        QTest::addColumn<qint64>("messageType");
        QTest::addColumn<qint64>("contentType");
        QTest::addColumn<QString>("text");
        QTest::newRow("red envelope") << qint64(1) << qint64(7) << "收到红包，请在手机上查看";
        QTest::newRow("transfer") << qint64(1) << qint64(13) << "收到转账，请在手机上查看";
        // Empty text means that no placeholder replaces the message.
        QTest::newRow("text") << qint64(1) << qint64(1) << "";
        QTest::newRow("image") << qint64(1) << qint64(2) << "";
        // The content type alone doesn't decide: 7 and 13 get a placeholder with message type 1
        // but none with message type 0.
        QTest::newRow("receipt is a system line") << qint64(0) << qint64(7) << "";
        QTest::newRow("system transfer") << qint64(0) << qint64(13) << "";
    }

    void placeholder()
    {
        QFETCH(qint64, messageType);
        QFETCH(qint64, contentType);
        QFETCH(QString, text);
        QCOMPARE(MessageTexts::placeholder(messageType, contentType), text);
    }

    void receipt_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("text");
        // The user's own name gives way to "你的" on whichever side the id matches, so "alice"
        // appears in neither this row nor the next.
        QTest::newRow("the user took another's envelope")
            << QJsonObject{{"receiveUserId", 7}, {"receiveUser", "alice"}, {"fromUserId", 9}, {"fromUserName", "bob"}}
            << "你的领取了bob";
        QTest::newRow("another took the user's envelope")
            << QJsonObject{{"receiveUserId", 9}, {"receiveUser", "bob"}, {"fromUserId", 7}, {"fromUserName", "alice"}}
            << "bob领取了你的";
        QTest::newRow("20 characters stay whole")
            << QJsonObject{{"receiveUserId", 9}, {"receiveUser", Name20}, {"fromUserId", 12}, {"fromUserName", Name20}}
            << Name20 + "领取了" + Name20;
        // The two names are shortened differently: the receiver keeps 20 characters without dots,
        // the sender only 10 followed by "...".
        QTest::newRow("25 characters: receiver cut to 20, sender 10 and ...")
            << QJsonObject{{"receiveUserId", 9}, {"receiveUser", Name25}, {"fromUserId", 12}, {"fromUserName", Name25}}
            << Name20 + "领取了" + Name20.left(10) + "...";
        // Each emoji takes two QChars, so 21 of them are 42 units but only one character over the
        // limit. A cut counted in QChars would leave 10 for the receiver where 20 are expected,
        // and with an odd count could split a pair.
        QTest::newRow("an emoji is one character")
            << QJsonObject{{"receiveUserId", 9},
                           {"receiveUser", QString("😀").repeated(21)},
                           {"fromUserId", 12},
                           {"fromUserName", QString("😀").repeated(21)}}
            << QString("😀").repeated(20) + "领取了" + QString("😀").repeated(10) + "...";
        // The text "7" has to match the numeric id, or the line would name alice.
        QTest::newRow("ids sent as text") << QJsonObject{{"receiveUserId", "7"},
                                                         {"receiveUser", "alice"},
                                                         {"fromUserId", "9"},
                                                         {"fromUserName", "bob"}}
                                          << "你的领取了bob";
        // Missing names become empty text and the verb still stands. Neither id is the user's, so
        // "你的" doesn't appear.
        QTest::newRow("names missing") << QJsonObject{{"receiveUserId", 9}, {"fromUserId", 12}} << "领取了";
    }

    void receipt()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, text);
        QCOMPARE(MessageTexts::receiptText(body, Me), text);
    }

    void friendApplyLink_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("offered");
        // The code is text in the body, and only "440" offers the link; another code or none does
        // not.
        QTest::newRow("code 440") << QJsonObject{{"text", "对方不是你的好友"}, {"code", "440"}} << true;
        QTest::newRow("other code") << QJsonObject{{"text", "x"}, {"code", "441"}} << false;
        QTest::newRow("no code") << QJsonObject{{"text", "x"}} << false;
    }

    void friendApplyLink()
    {
        QFETCH(QJsonObject, body);
        QFETCH(bool, offered);
        QCOMPARE(MessageTexts::offersFriendApply(body), offered);
    }

    // A call line says the call's outcome from this side, and an ended call's length as a
    // clock, rounded to the second.
    void callLine_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("text");
        // Status 3 shows the length whichever side called and whether or not it was video.
        QTest::newRow("ended, 5 s") << qint64(3) << 5.0 << true << false << "通话时长 00:05";
        QTest::newRow("ended, 4.5 s rounds up") << qint64(3) << 4.5 << false << false << "通话时长 00:05";
        QTest::newRow("ended, 4.49 s") << qint64(3) << 4.49 << false << true << "通话时长 00:04";
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The hour appears only when there is
        // one and is not padded, unlike minutes and seconds.
        QTest::newRow("ended, one hour") << qint64(3) << 3725.0 << true << false << "通话时长 1:02:05";
        QTest::newRow("ended, nothing kept") << qint64(3) << 0.0 << true << false << "通话时长 00:00";
        // A negative length is shown as zero, not as a clock with a minus sign.
        QTest::newRow("ended, nonsense") << qint64(3) << -7.0 << true << false << "通话时长 00:00";
        // For a cancelled call, outgoing means that this side ended it. For a rejected one it is
        // the reverse: an outgoing call was refused by the other side, so the same flag gives "对方"
        // in one case and not in the other.
        QTest::newRow("cancelled here") << qint64(0) << 0.0 << true << false << "已取消";
        QTest::newRow("cancelled there") << qint64(0) << 0.0 << false << false << "对方已取消";
        QTest::newRow("rejected there") << qint64(2) << 0.0 << true << false << "对方已拒绝";
        QTest::newRow("rejected here") << qint64(2) << 0.0 << false << true << "已拒绝";
        QTest::newRow("missed") << qint64(1) << 0.0 << false << false << "未接听";
        QTest::newRow("not answered there") << qint64(1) << 0.0 << true << true << "对方无应答";
        // Only a call still going on is named by its kind, so this is where the video flag changes
        // the text.
        QTest::newRow("going on, voice") << qint64(4) << 0.0 << true << false << "语音通话";
        QTest::newRow("going on, video") << qint64(4) << 0.0 << false << true << "视频通话";
    }

    void callLine()
    {
        QFETCH(qint64, status);
        QFETCH(double, seconds);
        QFETCH(bool, outgoing);
        QFETCH(bool, video);
        QFETCH(QString, text);
        QCOMPARE(MessageTexts::callLine(status, seconds, outgoing, video), text);
    }
};

// No application object is created, which is enough as the tests only call static text functions.
// A test that needs an event loop would need another main macro.
QTEST_APPLESS_MAIN(MessageTextsTest)
#include "tst_messagetexts.moc"

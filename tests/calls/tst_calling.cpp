// The calling integration against a real cache in a temporary folder and a recording kit:
// the identity given to the kit, sign-in retried after a failure and never repeated while
// signed in, the user's name and avatar, and the call events on the newest call record.
#include "Await.h"
#include "RecordingCallingKit.h"

#include "../realtime/LogCapture.h"

#include "account/UserInfoModel.h"
#include "calls/CallDuration.h"
#include "calls/CallingModel.h"
#include "calls/UnavailableCallingKit.h"
#include "core/SessionSteps.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/CallRecordModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

namespace {

// Runs the calling model against a kit that records requests and plays back set answers, errors
// and events, then checks what reached the kit, the log and the call cache. A typical test sets
// the kit's next result, awaits a sign-in, emits an event and reads the record back by its key.
// Kit, cache, user and model are members shared by the test functions, but they are set up afresh
// around each one. Events are heard only after a sign-in, so the event tests sign in first.
constexpr qint64 Me = 7;

// userName and realName differ, so a test can tell which one goes to the kit (alice) and which one
// to the log (Alice Wang).
UserInfoJson alice()
{
    UserInfoJson user;
    user.id = Me;
    user.mobile = QStringLiteral("13800000001");
    user.userName = QStringLiteral("alice");
    user.realName = QStringLiteral("Alice Wang");
    user.avatar = QStringLiteral("https://img/a.png");
    user.trcSdkAppId = 1400000001;
    user.userSign = QStringLiteral("sig-7");
    return user;
}

// Status 4 is none of the values that cancelled, unanswered, rejected and ended calls leave (0 to
// 3), so a record still at 4 was not touched by them. The key joins the message id to the owner's
// id: 1000 gives 1000_7.
store::CallRecordModel callRecord(const QString &msgId)
{
    store::CallRecordModel record;
    auto *r = &record;
    r->msgId = msgId;
    r->callType = 3;
    r->callStatus = 4;
    // Starts as an integer; the ended event puts text such as 12.35 in its place, and record()
    // tells the two apart by type.
    r->duration = store::BoxValue(0);
    r->ownerId = Me;
    r->groupId = QStringLiteral("g1");
    r->recordKey = msgId + "_" + QString::number(Me);
    return record;
}

// A call record's status and duration as text ("" for the initial integer 0).
struct RecordState
{
    qint64 status;
    QString duration;
};

} // namespace

// Qt Test calls init before and cleanup after each test function, and again for each row of its
// _data function, so rows don't see each other's changes.
class CallingTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<store::LocalStoreManager> cache;
    std::unique_ptr<test::RecordingCallingKit> kit;
    std::unique_ptr<CallingModel> model;
    // The model holds its address. It keeps its user from one test to the next, so init must set
    // alice again after a test that cleared or replaced her. Being declared last, it is destroyed
    // before model, which works only because cleanup has already emptied model.
    UserInfoModel user{nullptr, nullptr, nullptr, nullptr};

    // Reads the cache anew on each call, so it shows the present state. An absent key gives status
    // -1 and the text "missing"; a duration not stored as text gives an empty string.
    RecordState record(const QString &key)
    {
        for (const auto &r : cache->getCallRecordList())
            if (r->recordKey == key)
                return {r->callStatus, r->duration.isString() ? r->duration.toString() : QString()};
        return {-1, QStringLiteral("missing")};
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // The owner's id is supplied through a function and must agree with the ownerId and the _7
        // key suffix that callRecord writes.
        cache = std::make_unique<store::LocalStoreManager>([] { return QString::number(Me); });
        cache->init(dir->path());
        // "200_7" sorts after "1000_7": the newest record is the one with the greatest key.
        cache->addCallRecord(callRecord(QStringLiteral("1000")));
        cache->addCallRecord(callRecord(QStringLiteral("200")));
        kit = std::make_unique<test::RecordingCallingKit>();
        user.setUser(alice());
        // The model gets plain pointers, so kit, cache and user must outlive it.
        model = std::make_unique<CallingModel>(kit.get(), cache.get(), &user);
    }

    void cleanup()
    {
        // The model goes first because it points to the kit and the cache; the folder goes last
        // because the cache was opened in it.
        model.reset();
        kit.reset();
        cache.reset();
        dir.reset();
    }

    void signInGivesTheUsersIdentity()
    {
        test::LogCapture log("quorix.calls");
        QSignalSpy changed(model.get(), &CallingModel::isLoginChanged);
        // An empty code means success; the message "ok" turns up in the log line checked below.
        kit->selfInfoResult = {QString(), QStringLiteral("ok")};
        test::await(model->callingLogin());

        QVERIFY(model->isLogin());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(kit->logins.size(), 1);
        QCOMPARE(kit->logins[0].sdkAppId, qint64(1400000001));
        // The kit's user id is the mobile number and the user id joined by an underscore.
        QCOMPARE(kit->logins[0].userId, QStringLiteral("13800000001_7"));
        QCOMPARE(kit->logins[0].userSig, QStringLiteral("sig-7"));
        QCOMPARE(kit->selfInfos.size(), 1);
        QCOMPARE(kit->selfInfos[0].nickname, QStringLiteral("alice"));
        QCOMPARE(kit->selfInfos[0].avatar, QStringLiteral("https://img/a.png"));
        QVERIFY2(log.lines().contains(QStringLiteral("✅ 设置  ok  Alice Wang")), qPrintable(log.lines().join('\n')));

        // Signed in: a second sign-in asks the kit nothing.
        test::await(model->callingLogin());
        QCOMPARE(kit->logins.size(), 1);
        QCOMPARE(kit->selfInfos.size(), 1);
    }

    // Without a user there is no identity to send, so callingLogin must finish without asking the
    // kit.
    void noUserNoSignIn()
    {
        user.setUser(std::nullopt);
        test::await(model->callingLogin());
        QVERIFY(!model->isLogin());
        QVERIFY(kit->logins.isEmpty());
    }

    void failedSignInIsRetried_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logLine");
        // The two ways a sign-in fails: an answer with a non-empty code, logged with code and
        // message, and a thrown error, logged with its text.
        QTest::newRow("refused") << "6206" << QString() << "❌ callingLogin 失败 6206 UserSig expired";
        QTest::newRow("thrown") << QString() << "network down"
                                << "❌ callingLogin 出错 network down";
    }

    void failedSignInIsRetried()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(QString, logLine);
        test::LogCapture log("quorix.calls");
        if (!error.isEmpty())
            kit->loginError = error;
        else
            kit->loginResult = {code, QStringLiteral("UserSig expired")};

        // The await must return normally in both rows: a thrown kit error ends up in the log, not
        // in the caller.
        test::await(model->callingLogin());
        QVERIFY(!model->isLogin());
        QVERIFY(kit->selfInfos.isEmpty());
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
        // Not signed in, so no events are heard.
        kit->emitUserRejected(QStringLiteral("bob"));
        QCOMPARE(record(QStringLiteral("200_7")).status, 4);

        // Clears both kinds of failure, so the same kit now accepts. The count of 2 below includes
        // the failed attempt.
        kit->loginError.reset();
        kit->loginResult = {};
        test::await(model->callingLogin());
        QVERIFY(model->isLogin());
        QCOMPARE(kit->logins.size(), 2);
    }

    void missingKitLeavesTheSessionChainRunning()
    {
        test::LogCapture log("quorix.calls");
        // Declared before calling, so it is destroyed after the model that points to it.
        UnavailableCallingKit none;
        CallingModel calling(&none, cache.get(), &user);
        SessionSteps steps;
        bool nextStepRan = false;
        steps.add([&calling](bool) { return calling.callingLogin(); });
        // This lambda is itself a coroutine: its capture lives in the closure, not in the
        // coroutine's frame, so the closure must exist until the step has finished.
        steps.add([&nextStepRan](bool) -> QCoro::Task<void> {
            nextStepRan = true;
            co_return;
        });
        test::await(steps.run(false));
        QVERIFY(nextStepRan);
        QVERIFY(!calling.isLogin());
        // The text stops before the error's own message, so the wording of that message isn't
        // fixed here.
        QVERIFY(log.contains(QStringLiteral("❌ callingLogin 出错 ")));
    }

    void setInfoResultIsLogged_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("success") << QString() << QString() << "✅ 设置  done  Alice Wang";
        QTest::newRow("refused") << "70001" << QString() << "❌ 设置失败 done";
        QTest::newRow("thrown") << QString() << "kit crashed"
                                << "❌ setCallingUserInfo 出错 kit crashed";
    }

    // Calls setCallingUserInfo directly, without a sign-in, so the only kit answer involved is the
    // one for the name and avatar. Unlike a refused sign-in, a refusal here logs the message but
    // not the code 70001.
    void setInfoResultIsLogged()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(QString, logLine);
        test::LogCapture log("quorix.calls");
        kit->selfInfoResult = {code, QStringLiteral("done")};
        if (!error.isEmpty())
            kit->selfInfoError = error;
        test::await(model->setCallingUserInfo());
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
    }

    // Signed out while the kit signs in: the late sign-in leaves the model signed out and the
    // kit signed out again; the next user's sign-in, once asked for, is left alone.
    void signInAnsweredAfterTheSessionEnded_data()
    {
        QTest::addColumn<bool>("nextUserFirst");
        QTest::newRow("answered on the sign-in screen") << false;
        QTest::newRow("answered after the next user asked") << true;
    }

    void signInAnsweredAfterTheSessionEnded()
    {
        QFETCH(bool, nextUserFirst);
        kit->holdLogin = true;
        // A QCoro task starts running when called, so the kit has the request before anything is
        // awaited, and the sign-in then hangs on the held answer.
        auto signingIn = model->callingLogin();
        QCOMPARE(kit->logins.size(), 1);
        // The kit is asked to sign out although isLogin is still false, because a sign-in is under
        // way.
        model->callingLogout();
        QCOMPARE(kit->logouts, 1);
        // Filled only in the row where the next user asks; the task can't be copied, so it is
        // moved out when awaited.
        std::optional<QCoro::Task<void>> next;
        if (nextUserFirst) {
            UserInfoJson bob = alice();
            bob.id = 8;
            bob.mobile = QStringLiteral("13800000002");
            bob.userSign = QStringLiteral("sig-8");
            user.setUser(bob);
            next.emplace(model->callingLogin());
            QCOMPARE(kit->logins.size(), 2);
        }
        kit->releaseLogin(); // both sign-ins answer now, the old one first
        test::await(std::move(signingIn));
        if (next)
            test::await(std::move(*next));
        QCOMPARE(model->isLogin(), nextUserFirst);
        // With nobody waiting, the late answer has signed the kit in for a session that is over,
        // so a second sign-out follows. With bob's sign-in already asked for, that second sign-out
        // would hit his session, so the count stays at 1.
        QCOMPARE(kit->logouts, nextUserFirst ? 1 : 2);
        // Only the current user's sign-in set the kit's own info.
        QCOMPARE(kit->selfInfos.size(), nextUserFirst ? 1 : 0);
    }

    void logoutClearsIsLogin_data()
    {
        QTest::addColumn<bool>("kitFails");
        QTest::newRow("kit signs out") << false;
        QTest::newRow("kit fails to sign out") << true;
    }

    void logoutClearsIsLogin()
    {
        QFETCH(bool, kitFails);
        test::LogCapture log("quorix.calls");
        test::await(model->callingLogin());
        QVERIFY(model->isLogin());
        // Set only after the sign-in; the kit counts the sign-out request even when it then fails.
        if (kitFails)
            kit->logoutError = QStringLiteral("not signed in");

        model->callingLogout();
        QVERIFY(!model->isLogin());
        QCOMPARE(kit->logouts, 1);
        // Compared with kitFails, so the row where the kit succeeds also proves that no error is
        // logged.
        QCOMPARE(log.contains(QStringLiteral("❌ callingLogout 出错 not signed in")), kitFails);

        // The next session signs in again.
        test::await(model->callingLogin());
        QVERIFY(model->isLogin());
        // A failed sign-out must not leave the model believing it is signed in, or the second
        // request would never reach the kit.
        QCOMPARE(kit->logins.size(), 2);
    }

    void eventsChangeTheNewestRecord_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("logLine");
        // A row's values must have exactly the column's type, hence the qint64 casts. An empty
        // duration means the stored integer was left alone.
        QTest::newRow("cancelled") << "cancelled" << 0.0 << qint64(0) << QString() << "❌ 取消通话 bob";
        QTest::newRow("no answer") << "noResponse" << 0.0 << qint64(1) << QString() << "❌ 未接听 bob";
        QTest::newRow("rejected") << "rejected" << 0.0 << qint64(2) << QString() << "❌ 拒绝通话 bob";
        // The record gets the duration rounded to two decimals as text, while the log shows the
        // unrounded seconds: 12.345 becomes 12.35 in one and stays 12.345 in the other.
        QTest::newRow("ended 12.345 s") << "ended" << 12.345 << qint64(3) << "12.35"
                                        << "📞 通话结束: 时长=12.345秒  called";
        QTest::newRow("ended 65.5 s") << "ended" << 65.5 << qint64(3) << "65.50"
                                      << "📞 通话结束: 时长=65.5秒  called";
    }

    void eventsChangeTheNewestRecord()
    {
        QFETCH(QString, event);
        QFETCH(double, seconds);
        QFETCH(qint64, status);
        QFETCH(QString, duration);
        QFETCH(QString, logLine);
        test::await(model->callingLogin());
        // A second session: the events must still be handled once.
        model->callingLogout();
        test::await(model->callingLogin());
        QCOMPARE(kit->logins.size(), 2);

        // Started after both sign-ins, so their log lines stay out of the exact comparison at the
        // end.
        test::LogCapture log("quorix.calls");
        if (event == QLatin1String("cancelled"))
            kit->emitCallCancelled(QStringLiteral("bob"));
        else if (event == QLatin1String("noResponse"))
            kit->emitUserNoResponse(QStringLiteral("bob"));
        else if (event == QLatin1String("rejected"))
            kit->emitUserRejected(QStringLiteral("bob"));
        else
            kit->emitCallEnded(seconds);

        QCOMPARE(record(QStringLiteral("200_7")).status, status);
        QCOMPARE(record(QStringLiteral("200_7")).duration, duration);
        // These events name no call, so they fall to the newest record, 200_7, and the older one
        // must stay as it was.
        QCOMPARE(record(QStringLiteral("1000_7")).status, 4);
        // Comparing the whole list shows that the event was handled once: handlers connected again
        // by the second sign-in would log the line twice.
        QCOMPARE(log.lines(), QStringList{logLine});
    }

    // The kit names its calls: each call's events change that call's record, even when a
    // later call's record is newer; an event that comes before its record (the call's
    // message still on its way) changes it once it is cached; a sign-out forgets what waited.
    void eventsOfANamedCallChangeThatCallsRecord()
    {
        using M = CallingKit::MediaType;
        test::await(model->callingLogin());
        // The fifth argument carries the message id and the last one the call id, which ties
        // call-a to record 1000_7 and call-b, next, to 200_7.
        kit->emitIncomingCall(QStringLiteral("13800000002_9"), {}, {}, M::Audio, QStringLiteral("1000"),
                              QStringLiteral("call-a"));
        kit->emitIncomingCall(QStringLiteral("13800000002_9"), {}, {}, M::Audio, QStringLiteral("200"),
                              QStringLiteral("call-b"));
        kit->emitCallEnded(12.345, QStringLiteral("call-a"), M::Audio, CallingKit::Role::Called,
                           QStringLiteral("call-a"));
        // Ending call-a changes the older record; 200_7 is the newest and would have been picked
        // had the call id been ignored.
        QCOMPARE(record(QStringLiteral("1000_7")).status, 3);
        QCOMPARE(record(QStringLiteral("1000_7")).duration, QStringLiteral("12.35"));
        QCOMPARE(record(QStringLiteral("200_7")).status, 4);
        kit->emitUserRejected(QStringLiteral("bob"), QStringLiteral("call-b"));
        QCOMPARE(record(QStringLiteral("200_7")).status, 2);
        QCOMPARE(record(QStringLiteral("1000_7")).status, 3);

        // A call the model never heard of has no record here: the newest one is not touched.
        kit->emitUserNoResponse(QStringLiteral("bob"), QStringLiteral("call-unknown"));
        // Still 2 from the rejection; a fallback to the newest record would have made it 1.
        QCOMPARE(record(QStringLiteral("200_7")).status, 2);

        kit->emitIncomingCall(QStringLiteral("13800000002_9"), {}, {}, M::Audio, QStringLiteral("300"),
                              QStringLiteral("call-c"));
        kit->emitCallCancelled(QStringLiteral("13800000002_9"), QStringLiteral("call-c"));
        // There is no record 300_7 yet, so the cancellation can only wait; it must neither create
        // a record nor touch 200_7.
        QCOMPARE(record(QStringLiteral("300_7")).status, -1);
        QCOMPARE(record(QStringLiteral("200_7")).status, 2);
        cache->addCallRecord(callRecord(QStringLiteral("300")));
        // callRecord stores status 4, so the 0 comes from the waiting cancellation, applied when
        // the record was added.
        QCOMPARE(record(QStringLiteral("300_7")).status, 0);

        kit->emitIncomingCall(QStringLiteral("13800000002_9"), {}, {}, M::Audio, QStringLiteral("400"),
                              QStringLiteral("call-d"));
        // Waits like call-c's event, but the sign-out comes before the record does, so 400_7 keeps
        // its 4.
        kit->emitUserLineBusy(QStringLiteral("13800000001_7"), QStringLiteral("call-d"));
        model->callingLogout();
        cache->addCallRecord(callRecord(QStringLiteral("400")));
        QCOMPARE(record(QStringLiteral("400_7")).status, 4);
    }

    void incomingAndBeganOnlyLog()
    {
        test::await(model->callingLogin());
        test::LogCapture log("quorix.calls");
        kit->emitIncomingCall(QStringLiteral("13800000002_9"), {QStringLiteral("13800000001_7")}, QStringLiteral("g1"),
                              CallingKit::MediaType::Video, QStringLiteral("{\"x\":1}"));
        kit->emitCallBegan(QStringLiteral("r42"), CallingKit::MediaType::Video);
        // One incoming call logs three lines with the same prefix: caller, group and attached
        // data. The inner parentheses are needed because the macro would otherwise split the
        // braced list at its commas.
        QCOMPARE(log.lines(),
                 (QStringList{QStringLiteral("📲 收到来电: 来自 13800000002_9"), QStringLiteral("📲 收到来电: 来自 g1"),
                              QStringLiteral("📲 收到来电: 来自 {\"x\":1}"),
                              QStringLiteral("📞 通话开始: roomId=r42, 类型=video")}));
        QCOMPARE(record(QStringLiteral("200_7")).status, 4);
    }

    // With an empty cache there is no newest record to change, and the ended call must not create
    // one.
    void eventWithoutCallRecordChangesNothing()
    {
        cache->clearAllCallRecord();
        test::await(model->callingLogin());
        kit->emitCallEnded(3.0);
        QVERIFY(cache->getCallRecordList().isEmpty());
    }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.345") << 12.345 << "12.35";
        QTest::newRow("65.5") << 65.5 << "65.50";
        QTest::newRow("zero") << 0.0 << "0.00";
        // The nearest double to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00; the expected 1.01 follows the number as written.
        QTest::newRow("1.005 rounds up") << 1.005 << "1.01";
        // 0.125 is exact in binary, a true tie: halves go up to 0.13, not to the even digit 0.12.
        QTest::newRow("0.125 rounds up") << 0.125 << "0.13";
        // The carry runs into the whole seconds, and nothing turns into minutes or hours: 3600
        // stays 3600.00.
        QTest::newRow("59.999 carries") << 59.999 << "60.00";
        QTest::newRow("whole hour") << 3600.0 << "3600.00";
        // A number this small is often printed with an exponent; the result must still be plain
        // 0.00.
        QTest::newRow("tiny") << 1e-7 << "0.00";
    }

    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatCallDuration(seconds), text);
    }
};

// Runs the tests under a QCoreApplication, so awaits have an event loop but no display is needed.
// The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CallingTest)
#include "tst_calling.moc"

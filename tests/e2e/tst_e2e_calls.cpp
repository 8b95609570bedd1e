// Calls end to end: a client core (the program's models with our calling kit on test media,
// and for one test its call window, offscreen) and quorix-callbot processes as the far end, through the devserver. The
// tone must arrive on both sides, both sides' call records must say how the call went, and every way a call ends must
// leave both sides free for the next.
#include "ApiClient.h"
#include "Await.h"
#include "DevServerProcess.h"
#include "TestApp.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "callkit/WebRtcCallingKit.h"
#include "calls/CallDuration.h"
#include "calls/CallScreenModel.h"
#include "calls/CallingModel.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatPageModel.h"
#include "chat/MessageTexts.h"
#include "chat/MsgPageModel.h"
#include "core/CurrentUser.h"
#include "core/SessionSteps.h"
#include "net/ApiService.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "QmlModules.h"

using namespace quorix;

namespace {

// Three separate demo accounts: the core signs in with the first before each test, the first
// callbot takes the second, and the third is needed only where two bots call at once.
constexpr const char *CoreMobile = "13800000001";
constexpr const char *BotMobile = "13800000002";
constexpr const char *OtherBotMobile = "13800000003";

// quorix-callbot as a child process, its JSON lines collected as they come.
class Callbot : public QObject
{
public:
    QProcess process;
    // Grows for the life of the object and is never cleared, so an event that arrived before
    // anyone asked for it can still be found.
    QList<QJsonObject> lines;

    // Returns without waiting for the program to come up; a test that depends on it waits for an
    // event such as "ready".
    void start(const DevServerProcess &server, const QString &mobile, const QStringList &extra)
    {
        process.setProgram(QStringLiteral(QUORIX_CALLBOT_BINARY));
        process.setArguments(QStringList{"--api-base", server.baseUrl(), "--ws-url", server.wsUrl(), "--mobile", mobile,
                                         "--password", "quorix123"}
                             + extra);
        // Merging the channels would mix log text into the JSON lines and make the redirection of
        // standard error below have no effect.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        // Connected before the process starts so that no output is missed. Only whole lines are
        // taken; a partial one stays buffered until its end arrives. A line that is not a JSON
        // object is kept as an empty object, which matches no event name.
        connect(&process, &QProcess::readyReadStandardOutput, this, [this] {
            while (process.canReadLine())
                lines.append(QJsonDocument::fromJson(process.readLine()).object());
        });
        process.start();
    }
    // Polls the collected lines and returns the first with this event, or nothing on timeout or
    // once the process has ended without it. Lines are not consumed, so asking twice for "record"
    // gives the same line both times.
    std::optional<QJsonObject> waitFor(const QString &event, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            for (const QJsonObject &line : std::as_const(lines))
                if (line.value("event").toString() == event)
                    return line;
            // A finished process prints nothing more, so a failing test need not sit out the full
            // timeout.
            if (process.state() == QProcess::NotRunning && !process.canReadLine())
                break;
            // Runs the event loop, which both delivers the bot's output to the handler in start()
            // and lets the core in this process carry on with the call.
            QTest::qWait(20);
        }
        // The last wait may have brought the line just as the deadline passed, so the list is
        // searched once more.
        for (const QJsonObject &line : std::as_const(lines))
            if (line.value("event").toString() == event)
                return line;
        return std::nullopt;
    }
    // The exit code, or -1 when it did not end in time.
    int waitExit(int timeoutMs = 30000)
    {
        // The event loop runs meanwhile: the client core in this process takes part in the call.
        if (!QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        // The process can be seen as ended before its last lines were handled; taking them here
        // makes "ended" and "record" available to the checks that follow.
        while (process.canReadLine())
            lines.append(QJsonDocument::fromJson(process.readLine()).object());
        // A crash gives -1 as well, so comparing with an expected exit code of 0 or 1 rejects it
        // too.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Everything it printed, for failure messages.
    QByteArray dump() const
    {
        QByteArray out;
        for (const QJsonObject &line : lines)
            out += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        return out;
    }
    // A failed check returns from the test at once, possibly with the bot still in a call. It is
    // killed and waited for here, while lines still exists: lines is declared after process and so
    // is destroyed first, and the output handler appends to it.
    ~Callbot() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// A client with its own temporary directory and a calling kit the tests can reach directly. The
// directory is declared before the models so that it outlives them on destruction. The kit is a
// plain pointer handed to makeTestApp, and Core itself never deletes it.
struct Core
{
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app;
    callkit::WebRtcCallingKit *kit = nullptr;

    // Logs in over REST, builds the models around a test-media kit, stores the token and user
    // record, then runs the sign-in steps. False means the login was refused, leaving app null, or
    // the socket did not open within 30 s. It does not tell whether the calling kit signed in;
    // callers check that themselves.
    bool signIn(ApiClient &client, const QString &mobile, const DevServerProcess &server,
                const std::function<void(QVariantMap &)> &tamper = {})
    {
        const auto login = client.post("/corvale/sys/login", {{"mobile", mobile}, {"password", "quorix123"}});
        if (login.code != 200)
            return false;
        callkit::KitConfig config;
        config.serviceUrl = callkit::KitConfig::serviceUrlFor(QUrl(server.wsUrl()));
        config.media = callkit::MediaSource::Test;
        // Core, bots and server all run on this machine, so the loopback address is enough for the
        // media.
        config.iceAddresses = QStringList{"127.0.0.1"};
        config.goneMs = 1000;
        kit = new callkit::WebRtcCallingKit(config);
        app = test::makeTestApp(QUrl(server.baseUrl()), QUrl(server.wsUrl()), dir.path(), kit);
        test::await(app->storage()->setItem(StorageService::TokenKey, login.data["token"].toString()));
        app->api()->setToken(login.data["token"].toString());
        QVariantMap user = login.data["userInfo"].toObject().toVariantMap();
        // Changes the user record before it is stored, so the sign-in steps below work with the
        // altered fields while the REST login itself stays genuine.
        if (tamper)
            tamper(user);
        test::await(app->userInfo()->updateUserInfo(user));
        // Comes after the token and the user record are in place, because the steps start the
        // session from them.
        test::await(app->steps()->run(true));
        return QTest::qWaitFor([this] { return app->socket()->isOpen(); }, 30000);
    }

    // The chat with a friend exists, so that a call can be placed in it.
    bool chatWith(const QString &mobile)
    {
        auto contact = app->cache()->getContactsInfo(mobile);
        if (!contact)
            return false;
        // A contact may exist without a chat, shown by an empty group id; only then is one
        // created, so calling this twice for the same friend does not create a second.
        if (contact->chatGroupId.isEmpty())
            test::await(app->chat()->createSingleChat(contact->userName, contact->friendId, app->currentUser()->id()));
        // Looked up again so that the result rests on what the cache holds after the creation.
        contact = app->cache()->getContactsInfo(mobile);
        return contact && !contact->chatGroupId.isEmpty();
    }

    // The call record of the call's message: {status, duration text}; status -1 when absent.
    std::pair<qint64, QString> record(const QString &callId) const
    {
        // Call records are keyed by message, not by call, so the call id is translated first.
        // While no message is known the id is empty, and the check in the loop keeps it from
        // matching a record whose own id is empty. The -1 that results equals no expected status,
        // so QTRY_COMPARE goes on polling.
        const QString msgId = app->calling()->callMessageId(callId);
        for (const auto &r : app->cache()->getCallRecordList())
            if (!msgId.isEmpty() && r->msgId == msgId)
                return {r->callStatus, r->duration.isString() ? r->duration.toString() : QString()};
        return {-1, QString()};
    }
};

} // namespace

// One server serves the whole run, while each test gets a fresh Core from init() and loses it in
// cleanup(). Most checks compare three views of one call: the kit's signals and statistics, the
// callbot's printed events, and the call record on each side. The statuses expected are 0
// cancelled, 1 not answered or busy, 2 rejected, 3 ended and 4 still ringing.
class E2eCallsTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Core> m_core;

private slots:
    void initTestCase()
    {
        // The short ring timeout matters to the "not answered" row, where neither side acts and
        // the call has to run out by itself.
        QVERIFY(m_server.start({"--seed", "demo", "--call-ring-timeout", "3", "--call-gone-timeout", "1"}));
        m_api = std::make_unique<ApiClient>(m_server.baseUrl());
    }

    void init()
    {
        m_core = std::make_unique<Core>();
        QVERIFY(m_core->signIn(*m_api, CoreMobile, m_server));
        QVERIFY(m_core->app->calling()->isLogin());
    }

    // Leaves calling before the models go, so the account is free for the next test. The null
    // checks cover a sign-in that failed before app was built; after the reset a second call does
    // nothing, which lets a test call this by hand.
    void cleanup()
    {
        if (m_core && m_core->app)
            m_core->app->calling()->callingLogout();
        m_core.reset();
    }

    void cleanupTestCase() { m_server.stop(); }

    void callbotCallsAndTheCoreAnswers()
    {
        callkit::WebRtcCallingKit *kit = m_core->kit;
        // Answers at once from within the signal. With the kit as context object the connection
        // ends together with the kit.
        QObject::connect(kit, &CallingKit::incomingCall, kit, [kit] { kit->accept(); });
        QSignalSpy ended(kit, &CallingKit::callEnded);
        Callbot bot;
        bot.start(m_server, BotMobile, {"--call", CoreMobile, "--talk-for", "3"});
        QVERIFY2(bot.waitExit() == 0, bot.dump().constData());
        // QSignalSpy::wait() waits for a new emission only, so a signal that already came while
        // the bot was exiting must be counted first. The same pattern is used wherever a spy is
        // awaited below.
        QVERIFY(ended.count() || ended.wait(10000));
        const QString callId = ended.first().at(0).toString();

        // Each side found the other's 440 Hz tone in what it received.
        const auto botEnded = bot.waitFor("ended");
        QVERIFY(botEnded);
        QVERIFY2((*botEnded)["toneBlocks"].toInt() >= 50, qPrintable(QJsonDocument(*botEnded).toJson()));
        // At least nine tenths of the blocks with sound must carry the tone, in whole numbers: 50
        // of 55 passes (500 >= 495), 50 of 56 does not (500 < 504).
        QVERIFY((*botEnded)["toneBlocks"].toInt() * 10 >= (*botEnded)["soundBlocks"].toInt() * 9);
        const callkit::CallStats &heard = kit->lastCallStats();
        QCOMPARE(heard.callId, callId);
        QVERIFY2(heard.toneBlocks >= 50, qPrintable(QString::number(heard.toneBlocks)));
        QVERIFY(heard.toneBlocks * 10 >= heard.soundBlocks * 9);

        // Both records: ended, with the same duration the service measured.
        const double seconds = (*botEnded)["seconds"].toDouble();
        // The callbot hung up 3 s after the media connected, which came after the service
        // took the answer.
        QVERIFY2(seconds >= 3.0, qPrintable(QString::number(seconds)));
        const QString duration = formatCallDuration(seconds);
        // Polled, since the record may be updated after the signal. The qint64 is needed for the
        // pair to have the type record() returns.
        QTRY_COMPARE(m_core->record(callId), std::make_pair(qint64(3), duration));
        const auto botRecord = bot.waitFor("record");
        QVERIFY(botRecord);
        QCOMPARE((*botRecord)["status"].toInt(), 3);
        QCOMPARE((*botRecord)["duration"].toString(), duration);
    }

    // The callbot calls; the call window comes up and is answered with Enter; the tone goes
    // both ways; Escape hangs up here; both records and the chat's call line say the same.
    void callWindowAnswersWithTheKeyboardAndHangsUp()
    {
        // Local to the test, so the window and its QML are gone before cleanup() destroys the
        // models they show.
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.load(QUrl(QStringLiteral("qrc:/Quorix/Calls/qml/CallWindow.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        CallScreenModel *screen = m_core->app->callScreen();
        callkit::WebRtcCallingKit *kit = m_core->kit;
        Callbot bot;
        // The bot's own hang-up is set far off, so that Escape is what ends the call.
        bot.start(m_server, BotMobile, {"--call", CoreMobile, "--hang-up-after", "60"});
        // The test never shows the window itself; the incoming call has to do it.
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->isExposed(), 30000);
        QCOMPARE(screen->phase(), CallScreenModel::Phase::Incoming);
        window->requestActivate();
        // Key events go to the item with focus, so Return sent before this could be lost.
        QTRY_VERIFY(window->activeFocusItem());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(screen->phase(), CallScreenModel::Phase::InCall, 20000);
        // About a second of the other side's tone heard here before hanging up.
        QTRY_VERIFY_WITH_TIMEOUT(kit->pipeline() && kit->pipeline()->receivedAudio().toneBlocks() >= 50, 20000);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY2(bot.waitExit() == 0, bot.dump().constData());
        const auto botEnded = bot.waitFor("ended");
        // The floor is lower than the core's 50 because the hang-up follows the core's count
        // alone; the bot may have heard less by then.
        QVERIFY2(botEnded && (*botEnded)["toneBlocks"].toInt() >= 30, bot.dump().constData());
        QVERIFY(kit->lastCallStats().toneBlocks >= 50);

        const QString callId = kit->lastCallStats().callId;
        const double seconds = (*botEnded)["seconds"].toDouble();
        const QString duration = formatCallDuration(seconds);
        QTRY_COMPARE(m_core->record(callId), std::make_pair(qint64(3), duration));
        QCOMPARE(bot.waitFor("record").value_or(QJsonObject())["duration"].toString(), duration);
        QCOMPARE(bot.waitFor("record").value_or(QJsonObject())["status"].toInt(), 3);

        // The chat with the callbot draws the call as a line with the same length.
        const auto contact = m_core->app->cache()->getContactsInfo(BotMobile);
        QVERIFY(contact && !contact->chatGroupId.isEmpty());
        m_core->app->msgs()->openConversation(contact->chatGroupId);
        const QString msgId = m_core->app->calling()->callMessageId(callId);
        chat::ChatMessageListModel *lines = m_core->app->chat()->messages();
        // Evaluated anew on each poll; an empty text means the call's row is not in the list yet.
        const auto lineText = [&] {
            for (int row = 0; row < lines->rowCount(); ++row) {
                const QModelIndex index = lines->index(row);
                if (index.data(chat::ChatMessageListModel::MsgIdRole).toString() == msgId)
                    return index.data(chat::ChatMessageListModel::CallTextRole).toString();
            }
            return QString();
        };
        // The expected line is built from the formatted duration, not the raw seconds, so that
        // rounding is the same as in the record.
        QTRY_COMPARE_WITH_TIMEOUT(lineText(), chat::MessageTexts::callLine(3, duration.toDouble(), false, false),
                                  10000);
        // A literal prefix, because the comparison above takes its expected text from the
        // program's own formatter.
        QVERIFY(lineText().startsWith(QStringLiteral("通话时长 00:0")));
        // After hanging up the window may linger on its ended phase, so either state is accepted.
        QTRY_VERIFY(!window->isVisible() || screen->phase() == CallScreenModel::Phase::Ended);
    }

    void coreCallsAndTheCallbotAnswers()
    {
        QVERIFY(m_core->chatWith(BotMobile));
        Callbot bot;
        bot.start(m_server, BotMobile,
                  {"--answer", "--talk-for", "2", "--record", QDir(m_core->dir.path()).filePath("heard.wav")});
        // The bot must be ready for calls before one is placed, or there would be nobody to ring.
        QVERIFY(bot.waitFor("ready"));
        QSignalSpy ended(m_core->kit, &CallingKit::callEnded);
        const PlacedCall placed = test::await(m_core->app->calling()->placeCall(BotMobile, false));
        QVERIFY2(placed.result.succeeded(), qPrintable(placed.result.code));
        QVERIFY2(bot.waitExit() == 0, bot.dump().constData());
        QVERIFY(ended.count() || ended.wait(10000));
        QCOMPARE(ended.first().at(0).toString(), placed.callId);
        // The fourth argument of callEnded is this side's role, and here the core placed the call.
        QCOMPARE(ended.first().at(3).value<CallingKit::Role>(), CallingKit::Role::Caller);
        const auto botEnded = bot.waitFor("ended");
        QVERIFY2(botEnded && (*botEnded)["toneBlocks"].toInt() >= 30, bot.dump().constData());
        QVERIFY(m_core->kit->lastCallStats().toneBlocks >= 30);
        const QString duration = formatCallDuration((*botEnded)["seconds"].toDouble());
        QTRY_COMPARE(m_core->record(placed.callId), std::make_pair(qint64(3), duration));
        QCOMPARE(bot.waitFor("record").value_or(QJsonObject())["duration"].toString(), duration);
        // The recording holds what arrived: a WAV header and about two seconds of 48 kHz audio.
        QFile wav(QDir(m_core->dir.path()).filePath("heard.wav"));
        QVERIFY(wav.open(QIODevice::ReadOnly));
        QCOMPARE(wav.read(4), QByteArray("RIFF"));
        // Read only after the bot has exited, so the file is complete. The floor is 44 + 96000 =
        // 96044 bytes, which in 16-bit mono would be one second of sound, leaving room for a late
        // start.
        QVERIFY(wav.size() > 44 + 48000 * 2);
    }

    // Each row gives the bot's arguments, whether the core hangs up while it rings, the event the
    // bot must print and the status both records must end with.
    void unansweredEndings_data()
    {
        QTest::addColumn<QStringList>("botArgs");
        QTest::addColumn<bool>("coreCancels");
        QTest::addColumn<QString>("botEvent");
        QTest::addColumn<int>("status");
        QTest::newRow("cancelled by the caller") << QStringList{"--no-answer"} << true << "cancelled" << 0;
        QTest::newRow("rejected") << QStringList{"--reject"} << false << "rejected" << 2;
        QTest::newRow("not answered") << QStringList{"--no-answer"} << false << "noResponse" << 1;
    }

    void unansweredEndings()
    {
        QFETCH(QStringList, botArgs);
        QFETCH(bool, coreCancels);
        QFETCH(QString, botEvent);
        QFETCH(int, status);
        QVERIFY(m_core->chatWith(BotMobile));
        Callbot bot;
        bot.start(m_server, BotMobile, botArgs);
        QVERIFY(bot.waitFor("ready"));
        const PlacedCall placed = test::await(m_core->app->calling()->placeCall(BotMobile, false));
        QVERIFY(placed.result.succeeded());
        // Hanging up earlier could cancel the call before the bot had seen it ring.
        QVERIFY(bot.waitFor("incoming"));
        if (coreCancels)
            m_core->kit->hangUp();
        // An unanswered ending still counts as success for the bot, unlike the busy case, where it
        // exits with 1.
        QVERIFY2(bot.waitExit() == 0, bot.dump().constData());
        QVERIFY(bot.waitFor(botEvent));
        QCOMPARE(bot.waitFor("record").value_or(QJsonObject())["status"].toInt(), status);
        QTRY_COMPARE(m_core->record(placed.callId).first, qint64(status));
        QCOMPARE(m_core->kit->callState(), callkit::WebRtcCallingKit::CallState::Idle);
    }

    void busyCallee()
    {
        callkit::WebRtcCallingKit *kit = m_core->kit;
        QObject::connect(kit, &CallingKit::incomingCall, kit, [kit] { kit->accept(); });
        QSignalSpy busy(kit, &CallingKit::userLineBusy);
        Callbot first;
        first.start(m_server, BotMobile, {"--call", CoreMobile});
        // The first call must have begun before the second bot dials, otherwise the core would not
        // yet be busy.
        QVERIFY(first.waitFor("began"));
        Callbot second;
        second.start(m_server, OtherBotMobile, {"--call", CoreMobile});
        QVERIFY2(second.waitExit() == 1, second.dump().constData());
        const auto secondBusy = second.waitFor("busy");
        QVERIFY(secondBusy);
        QCOMPARE(second.waitFor("record").value_or(QJsonObject())["status"].toInt(), 1);
        // The busy side is told of the call it never took, under the same call id the second
        // caller printed, and keeps a record of it.
        QVERIFY(busy.count() || busy.wait(10000));
        const QString busyCall = busy.first().at(0).toString();
        QCOMPARE(busyCall, (*secondBusy)["callId"].toString());
        QTRY_COMPARE(m_core->record(busyCall).first, qint64(1));
        // The first call went on all along, and ends as it should when the core hangs up.
        using State = callkit::WebRtcCallingKit::CallState;
        // "began" does not promise that media is flowing, so both states are right here.
        QVERIFY(kit->callState() == State::Connecting || kit->callState() == State::Connected);
        kit->hangUp();
        QVERIFY2(first.waitExit() == 0, first.dump().constData());
        QVERIFY(first.waitFor("ended"));
    }

    void peerKilledMidCall()
    {
        QVERIFY(m_core->chatWith(BotMobile));
        Callbot bot;
        bot.start(m_server, BotMobile, {"--answer"});
        QVERIFY(bot.waitFor("ready"));
        QSignalSpy connected(m_core->kit, &callkit::WebRtcCallingKit::mediaConnected);
        QSignalSpy ended(m_core->kit, &CallingKit::callEnded);
        const PlacedCall placed = test::await(m_core->app->calling()->placeCall(BotMobile, false));
        QVERIFY(placed.result.succeeded());
        // Waits for media so that the kill hits a call in progress, not one still being set up.
        QVERIFY(connected.count() || connected.wait(20000));
        // Killed outright, the bot cannot hang up; the core has to learn of the loss without a
        // word from it. The call was answered, so its record still ends as 3.
        bot.process.kill();
        QVERIFY(ended.count() || ended.wait(15000));
        QTRY_COMPARE(m_core->record(placed.callId).first, qint64(3));
        QCOMPARE(m_core->kit->callState(), callkit::WebRtcCallingKit::CallState::Idle);
        // Both sides are free again: the bot's account takes the next call.
        Callbot again;
        // The same account in a new process: this call can only succeed if the broken one no
        // longer holds either side.
        again.start(m_server, BotMobile, {"--answer", "--hang-up-after", "1"});
        QVERIFY(again.waitFor("ready"));
        const PlacedCall next = test::await(m_core->app->calling()->placeCall(BotMobile, false));
        QVERIFY2(next.result.succeeded(), qPrintable(next.result.code));
        QVERIFY2(again.waitExit() == 0, again.dump().constData());
    }

    void forgedSignatureIsRefused()
    {
        // init() has already signed this account in with a genuine signature, so that core is
        // taken down first.
        cleanup();
        m_core = std::make_unique<Core>();
        QVERIFY(m_core->signIn(*m_api, CoreMobile, m_server, [](QVariantMap &user) {
            QString sign = user.value("userSign").toString();
            // Overwrites the last four characters and keeps the length: in a signature of 100
            // characters, positions 96 to 99 change.
            sign.replace(sign.size() - 4, 4, "0000");
            user.insert("userSign", sign);
        }));
        // signIn() still succeeded, so a refused signature costs the user calling but not the
        // session or the socket.
        QVERIFY(!m_core->app->calling()->isLogin());
        QVERIFY(!m_core->kit->isSignedIn());
    }

    void signOutWhileRingingEndsTheCall()
    {
        Callbot bot;
        bot.start(m_server, BotMobile, {"--call", CoreMobile});
        QSignalSpy incoming(m_core->kit, &CallingKit::incomingCall);
        QVERIFY(incoming.count() || incoming.wait(30000));
        const QString callId = incoming.first().at(0).toString();
        // Nothing accepts the call in this test, so it stays ringing with status 4 until the
        // session ends.
        QTRY_VERIFY(m_core->record(callId).first == 4);
        m_core->app->endSession();
        // The callee left: the caller hears nobody answered, and the callee's own record says so.
        QVERIFY(bot.waitFor("noResponse"));
        QCOMPARE(bot.waitFor("record").value_or(QJsonObject())["status"].toInt(), 1);
        QCOMPARE(m_core->kit->callState(), callkit::WebRtcCallingKit::CallState::Idle);
    }
};

// The call window and the simulated keys need a GUI application, so the guiless main would not do.
QTEST_MAIN(E2eCallsTest)
#include "tst_e2e_calls.moc"

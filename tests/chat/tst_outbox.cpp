// The outbox over the program's wiring, the loopback backend's real WebSocket and real files:
// a message is shown at once as the user's pending line, is written again with the same id while
// no echo comes (also after the connection was lost), turns failed and can be resent, takes its
// echo in place, leaves on a refusal, and survives a restart and a kill -9 of the process. A
// picture is part of its pending message: uploaded first, and an upload that gets no answer
// times out on the clock and can be tried again.
#include "ChatFixture.h"
#include "ScriptedPicker.h"

#include "chat/ChatMessageListModel.h"
#include "chat/Outbox.h"
#include "net/BoxSettingsBackend.h"
#include "store/BoxStore.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QProcess>
#include <QTcpServer>

#include <csignal>
#include <iostream>

using namespace quorix;
using namespace quorix::test;
using SendState = chat::ChatMessageListModel::SendState;

namespace {

const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");
const QString Upload = QStringLiteral("/corvale/file/upload");

void openGroup(ChatFixture &f)
{
    f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0)));
    f.backend.onJson(Members, ChatFixture::ok(QJsonArray{QJsonObject{{"userId", 7}, {"createUser", 7}},
                                                         QJsonObject{{"userId", 9}, {"createUser", 7}}}));
    await(f.chat.updateChatGroupId("g1"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.chat.memberList()->members().isEmpty(), 20000);
    f.chat.getChatMsgList();
}

// The server's echo of a message, as it pushes it to the sender.
QString echoOf(const QJsonObject &message)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "Chatting"}, {"message", message}}).toJson(QJsonDocument::Compact));
}

// The program's models over settings kept in a real box in dir, as the program keeps them.
struct BoxedApp
{
    store::BoxStore boxes;
    std::unique_ptr<AppModels> app;

    BoxedApp(const QString &dir, const QUrl &api, const QUrl &ws)
        : boxes(dir)
    {
        AppPlatform platform;
        platform.storage = std::make_unique<StorageService>(std::make_unique<BoxSettingsBackend>(&boxes), nullptr,
                                                            QStringLiteral("userToken"));
        platform.apiBase = api;
        platform.wsUrl = ws;
        platform.cacheDir = dir;
        app = std::make_unique<AppModels>(std::move(platform));
        await(app->storage()->setItem(StorageService::UserIdKey, QString::number(Me)));
        app->currentUser()->set(SessionUser{Me, "alice", "Alice", "a.png", "13800000001"});
    }
    ~BoxedApp() { app.reset(); }

    void sendThree()
    {
        for (const char *text : {"one", "two", "three"}) {
            chat::ChatPageModel::GroupOverride group;
            group.groupId = QStringLiteral("g1");
            QVERIFY(await(app->chat()->sendMsg(1, 1, QJsonObject{{"text", QString::fromLatin1(text)}}, group)));
        }
    }
};

QStringList textsOf(const QList<QJsonObject> &frames)
{
    QStringList out;
    for (const QJsonObject &m : frames)
        out.append(m.value("content").toObject().value("text").toString());
    return out;
}

// A child of the test: three messages into the outbox of the profile in QUORIX_OUTBOX_CHILD,
// no connection, then waiting to be killed.
int runChild()
{
    ManualClock clock;
    Clock::setInstance(&clock);
    {
        BoxedApp child(qEnvironmentVariable("QUORIX_OUTBOX_CHILD"), QUrl("http://127.0.0.1:9"),
                       QUrl("ws://127.0.0.1:9"));
        child.sendThree();
        std::cout << "ready " << child.app->outbox()->entries().size() << std::endl;
        QCoreApplication::exec(); // until the kill
    }
    return 0;
}

// Time passes on the clock with the connection kept alive: the server speaks before every
// heartbeat, so the silence watchdog never takes the connection for dead.
void pass(ChatFixture &f, qint64 ms)
{
    while (ms > 0) {
        const qint64 step = std::min<qint64>(ms, WebSocketManager::HeartbeatMs);
        if (f.socket.isOpen()) {
            QSignalSpy heard(&f.socket, &WebSocketManager::frameReceived);
            f.backend.wsSendToAll(QStringLiteral(R"({"code":"keepAlive"})"));
            QVERIFY(heard.wait(20000));
        }
        f.clock.advance(step);
        ms -= step;
    }
}

} // namespace

class OutboxTest : public QObject
{
    Q_OBJECT

private slots:
    // No echo: the frame is written again with its id every 10 s and after the connection was
    // lost; the echo then takes the pending line's place, and nothing is written any more.
    void swallowedFrameIsSentAgainAndShownOnce()
    {
        ChatFixture f;
        openGroup(f);
        QVERIFY(f.openSocket());
        QAbstractItemModelTester tester(f.chat.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(f.chat.messages(), &QAbstractItemModel::rowsInserted);
        f.chat.setInputText("hello");
        QVERIFY(await(f.chat.sendText()));
        QCOMPARE(f.chat.inputText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        const QJsonObject first = f.sentChatFrames().first();
        const QString key = first.value("id").toString() + "_7";

        pass(f, chat::Outbox::AckTimeoutMs - 1);
        QTest::qWait(20);
        QCOMPARE(f.sentChatFrames().size(), 1);
        f.clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 2, 20000);

        // The connection is lost; the next one writes it again at once.
        f.backend.wsCloseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!f.socket.isOpen(), 20000);
        f.clock.advance(WebSocketManager::ReconnectDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 3, 20000);
        for (const QJsonObject &m : f.sentChatFrames())
            QCOMPARE(m, first);
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Sending);

        f.backend.wsSendToAll(echoOf(first));
        QTRY_COMPARE_WITH_TIMEOUT(f.chat.messages()->sendState(key), SendState::Sent, 20000);
        QVERIFY(f.app->outbox()->entries().isEmpty());
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(f.chat.messages()->messages().first()->msgKey, key);
        QCOMPARE(f.store.getChatMsgList("g1", 0).size(), 1);
        // A second echo (the server confirms a repeat to the sender) adds nothing.
        f.backend.wsSendToAll(echoOf(first));
        pass(f, 3 * chat::Outbox::AckTimeoutMs);
        QTest::qWait(50);
        QCOMPARE(f.sentChatFrames().size(), 3);
        QCOMPARE(f.chat.messages()->rowCount(), 1);
    }

    // Three writes without an answer: failed, with the resend reachable; resending writes the
    // same message again, and a new connection tries failed ones by itself.
    void unansweredMessageFailsAndIsResent()
    {
        ChatFixture f;
        openGroup(f);
        QVERIFY(f.openSocket());
        f.chat.setInputText("anyone?");
        QVERIFY(await(f.chat.sendText()));
        for (int n = 1; n < chat::Outbox::MaxUnackedSends; ++n) {
            pass(f, chat::Outbox::AckTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), n + 1, 20000);
        }
        const QString key = f.sentChatFrames().first().value("id").toString() + "_7";
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Sending);
        pass(f, chat::Outbox::AckTimeoutMs);
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Failed);
        pass(f, 5 * chat::Outbox::AckTimeoutMs);
        QTest::qWait(20);
        QCOMPARE(f.sentChatFrames().size(), chat::Outbox::MaxUnackedSends);

        // The input box offers to resend what failed in this chat.
        QCOMPARE(f.chat.messages()->failedCount(), 1);
        f.chat.messages()->resendFailed();
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Sending);
        QCOMPARE(f.chat.messages()->failedCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), chat::Outbox::MaxUnackedSends + 1, 20000);
        // A text may be with the server already: it cannot be given up.
        f.chat.messages()->cancelSend(key);
        QCOMPARE(f.app->outbox()->entries().size(), 1);

        for (int n = 0; n < chat::Outbox::MaxUnackedSends; ++n)
            pass(f, chat::Outbox::AckTimeoutMs);
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Failed);
        const int before = int(f.sentChatFrames().size());
        f.backend.wsCloseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!f.socket.isOpen(), 20000);
        f.clock.advance(WebSocketManager::ReconnectDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), before + 1, 20000);
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Sending);
    }

    // The friend check refuses it: the server's line takes its place and nothing is resent.
    void refusedMessageLeavesTheOutbox()
    {
        ChatFixture f;
        openGroup(f);
        QVERIFY(f.openSocket());
        f.chat.setInputText("hi");
        QVERIFY(await(f.chat.sendText()));
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        const QJsonObject sent = f.sentChatFrames().first();
        f.backend.wsSendToAll(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"code", "440"}, {"message", sent}}).toJson()));
        QTRY_VERIFY_WITH_TIMEOUT(f.app->outbox()->entries().isEmpty(), 20000);
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        QCOMPARE(f.chat.messages()->index(0).data(chat::ChatMessageListModel::KindRole).toInt(),
                 int(chat::ChatMessageListModel::Kind::SystemLine));
        pass(f, 3 * chat::Outbox::AckTimeoutMs);
        QTest::qWait(20);
        QCOMPARE(f.sentChatFrames().size(), 1);
    }

    // Kept in the settings box: after a restart the messages go out in order with their ids,
    // the chat shows them pending, and once echoed a further restart sends nothing.
    void pendingMessagesSurviveARestart()
    {
        ManualClock clock(1'765'000'000'000);
        Clock::setInstance(&clock);
        auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        QTemporaryDir dir;
        TestBackend backend;
        QVERIFY(backend.start());
        QStringList ids;
        {
            BoxedApp first(dir.path(), backend.baseUrl(), backend.wsUrl());
            first.sendThree();
            for (const auto &entry : first.app->outbox()->entries())
                ids.append(entry.id());
        }
        QCOMPARE(ids.size(), 3);
        QVERIFY(ChatFixture::chatFrames(backend).isEmpty());
        {
            BoxedApp second(dir.path(), backend.baseUrl(), backend.wsUrl());
            QCOMPARE(second.app->outbox()->entries().size(), 3);
            await(second.app->socket()->connect());
            QTRY_COMPARE_WITH_TIMEOUT(ChatFixture::chatFrames(backend).size(), 3, 20000);
            const auto frames = ChatFixture::chatFrames(backend);
            QCOMPARE(textsOf(frames), (QStringList{"one", "two", "three"}));
            for (int i = 0; i < 3; ++i)
                QCOMPARE(frames[i].value("id").toString(), ids[i]);
            for (const QJsonObject &m : frames)
                backend.wsSendToAll(echoOf(m));
            QTRY_VERIFY_WITH_TIMEOUT(second.app->outbox()->entries().isEmpty(), 20000);
        }
        backend.clearRequests();
        {
            BoxedApp third(dir.path(), backend.baseUrl(), backend.wsUrl());
            QVERIFY(third.app->outbox()->entries().isEmpty());
            await(third.app->socket()->connect());
            QTRY_VERIFY_WITH_TIMEOUT(third.app->socket()->isOpen(), 20000);
            QTest::qWait(50);
            QCOMPARE(ChatFixture::chatFrames(backend).size(), 3); // the three of before, no more
        }
    }

    // The process killed with -9 right after three sends: the next start sends each once.
    void pendingMessagesSurviveAKill()
    {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORIX_OUTBOX_CHILD", dir.path());
        env.insert("QT_LOGGING_RULES", "*.debug=false;*.info=false");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += child.readAllStandardOutput()).contains("ready") || child.state() != QProcess::Running, 30000);
        QCOMPARE(said.trimmed(), QByteArray("ready 3"));
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        ManualClock clock(1'765'000'000'000);
        Clock::setInstance(&clock);
        auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        TestBackend backend;
        QVERIFY(backend.start());
        BoxedApp after(dir.path(), backend.baseUrl(), backend.wsUrl());
        await(after.app->socket()->connect());
        QTRY_COMPARE_WITH_TIMEOUT(ChatFixture::chatFrames(backend).size(), 3, 20000);
        QTest::qWait(50);
        QCOMPARE(textsOf(ChatFixture::chatFrames(backend)), (QStringList{"one", "two", "three"}));
    }

    // A picture is its pending message from the start: uploaded, then sent with its address.
    // An upload that gets no answer times out on the clock, shows failed and is tried again.
    void pictureUploadTimesOutAndIsRetried()
    {
        ChatFixture f;
        openGroup(f);
        QVERIFY(f.openSocket());
        QTemporaryDir pictures;
        const QString path = pictures.filePath("p.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        f.backend.hold(Upload);
        f.chat.setInputText("typing");
        await(f.chat.sender()->sendLocalPictures({path}));
        QVERIFY(!f.overlay.isShown()); // the window stays usable
        QCOMPARE(f.chat.inputText(), QStringLiteral("typing"));
        QCOMPARE(f.chat.messages()->rowCount(), 1);
        const QString key = f.app->outbox()->entries().first().id() + "_7";
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Uploading);
        QCOMPARE(f.chat.messages()->index(0).data(chat::ChatMessageListModel::FullPathRole).toString(),
                 QUrl::fromLocalFile(path).toString());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.heldCount(), 1, 20000);

        pass(f, f.filePicker.uploadTimeoutMs(QFileInfo(path).size()));
        QTRY_COMPARE_WITH_TIMEOUT(f.chat.messages()->sendState(key), SendState::Failed, 20000);
        QVERIFY(f.sentChatFrames().isEmpty());

        f.backend.release(Upload);
        f.backend.onJson(Upload, ChatFixture::ok(QJsonObject{{"fullPath", "https://img/p.png"}}));
        f.chat.messages()->resend(key);
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(),
                 (QJsonObject{{"fullPath", "https://img/p.png"}}));
        QCOMPARE(f.sentChatFrames().first().value("id").toString() + "_7", key);
        QCOMPARE(f.chat.messages()->sendState(key), SendState::Sending);
    }

    // Pictures chosen in a dialog that stayed open while the session ended (and the next user
    // signed in) are not sent: not into the old session's group, not as the new user.
    void picturesChosenAsTheSessionEndsAreDropped()
    {
        ChatFixture f;
        openGroup(f);
        QVERIFY(f.openSocket());
        QTemporaryDir pictures;
        const QString path = pictures.filePath("p.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(path));
        ScriptedPicker picker;
        picker.choice = QStringList{path};
        picker.hold = true;
        f.filePicker.setPicker(&picker);
        auto sending = f.chat.sender()->sendImages();
        QTRY_COMPARE(picker.asked, 1);

        f.app->endSession();
        f.signIn(
            SessionUser{8, QStringLiteral("bob"), QStringLiteral("Bob"), QString(), QStringLiteral("13800000008")});
        picker.release();
        await(std::move(sending));
        QVERIFY(f.app->outbox()->entries().isEmpty());
        QVERIFY(!f.storage.setting(chat::Outbox::keyFor(8)));
        QVERIFY(!f.storage.setting(chat::Outbox::keyFor(Me)));
        QCOMPARE(f.backend.count(Upload), 0);
    }

    // A picture not sent yet can be given up: its line goes, nothing is sent.
    void pictureUploadCanBeCancelled()
    {
        ChatFixture f;
        openGroup(f);
        QVERIFY(f.openSocket());
        QTemporaryDir pictures;
        const QString path = pictures.filePath("p.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path));
        f.backend.hold(Upload);
        await(f.chat.sender()->sendLocalPictures({path}));
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.heldCount(), 1, 20000);
        const QString key = f.app->outbox()->entries().first().id() + "_7";
        f.chat.messages()->cancelSend(key);
        QVERIFY(f.app->outbox()->entries().isEmpty());
        QCOMPARE(f.chat.messages()->rowCount(), 0);
        f.backend.release(Upload);
        QTest::qWait(100);
        QVERIFY(f.sentChatFrames().isEmpty());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QUORIX_OUTBOX_CHILD"))
        return runChild();
    OutboxTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outbox.moc"

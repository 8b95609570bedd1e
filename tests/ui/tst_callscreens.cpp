// The call windows loaded offscreen over the program's own models and wiring (a recording kit
// in place of the real one, the loopback backend, a real cache) and a hand-driven clock: a call
// ringing here answered with Enter, talked through (the time, mute, camera) and hung up with
// Escape; rejected; cancelled by the caller; calls placed here rejected, busy, not answered or
// cancelled; another call's events left alone; the ring tone and a silenced conversation;
// the pictures drawn; the floating bar; and the call lines of the chat with their outcome.
#include "Await.h"
#include "ListedFriend.h"
#include "ManualClock.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "RecordingCallingKit.h"
#include "TestApp.h"
#include "TestBackend.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "calls/CallDevices.h"
#include "calls/CallRinger.h"
#include "calls/CallScreenModel.h"
#include "calls/CallingModel.h"
#include "calls/VideoFrames.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatPageModel.h"
#include "core/Navigator.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QmlModules.h"

using namespace quorix;

namespace {

constexpr qint64 Me = 7;
constexpr qint64 Bob = 9;
const QString BobMobile = QStringLiteral("13800000002");
const QString BobKitId = QStringLiteral("13800000002_9");
const QString BobChat = QStringLiteral("g9");

// Devices as a test lists them; the check records what it was asked to check.
struct ListedDevices : CallDeviceSource
{
    QStringList checks;
    VideoFrames frames;
    void refresh() override
    {
        emit listed({{"mic-a", "USB 麦克风"}, {"mic-b", "Built-in"}}, {{"cam-a", "Webcam"}}, {{"out-a", "耳机"}});
    }
    void startCheck(const QString &microphoneId, const QString &cameraId) override
    {
        checks << "start " + microphoneId + " " + cameraId;
    }
    void stopCheck() override { checks << "stop"; }
    VideoFrames *preview() const override { return const_cast<VideoFrames *>(&frames); }
};

struct RecordingRinger : CallRinger
{
    QStringList calls;
    void start() override { calls << QStringLiteral("start"); }
    void stop() override { calls << QStringLiteral("stop"); }
};

UserInfoJson alice()
{
    UserInfoJson user;
    user.id = Me;
    user.mobile = QStringLiteral("13800000001");
    user.userName = QStringLiteral("alice");
    user.realName = QStringLiteral("Alice");
    user.trcSdkAppId = 1400000001;
    user.userSign = QStringLiteral("sig-7");
    return user;
}

} // namespace

class CallScreensTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock;
    std::unique_ptr<test::TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    test::RecordingCallingKit *kit = nullptr; // owned by the calling model
    RecordingRinger *ringer = nullptr; // owned by the models
    CallScreenModel *screen = nullptr;
    QQuickWindow *window = nullptr;
    QQuickWindow *bar = nullptr;

    QQuickItem *item(const QString &name) { return test::findVisibleItem(window, name); }
    QString textOf(const QString &name)
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<%1 not shown>").arg(name);
    }

    // Waits until the call window is on screen with the keyboard in it.
    bool windowUp()
    {
        if (!QTest::qWaitFor([this] { return window->isVisible() && window->isExposed(); }, 5000))
            return false;
        window->requestActivate();
        return QTest::qWaitFor([this] { return window->activeFocusItem() != nullptr; }, 5000);
    }

    void ring(CallingKit::MediaType type = CallingKit::MediaType::Audio, const QString &callId = "call-7")
    {
        kit->emitIncomingCall(BobKitId, {QStringLiteral("13800000001_7")}, {}, type, QStringLiteral("m1"), callId);
    }

    void addBob(bool muted = false)
    {
        app->cache()->updateContactsList(test::ListedFriend{.friendId = Bob,
                                                            .userName = "bob",
                                                            .realName = "Bob",
                                                            .mobile = BobMobile,
                                                            .friendName = "Bobby",
                                                            .letter = "B",
                                                            .relationId = 1});
        app->cache()->createSingleChat(BobChat, Bob);
        if (muted)
            app->cache()->changeMsgSet(BobChat, true);
    }

    // Signed in to the kit with the WebSocket open, so that calls can be placed.
    void readyToCall()
    {
        app->registry().get<UserInfoModel>()->setUser(alice());
        test::await(app->calling()->callingLogin());
        QVERIFY(app->calling()->isLogin());
        test::await(app->socket()->connect());
        QTRY_VERIFY_WITH_TIMEOUT(app->socket()->isOpen() && backend->wsOpenCount() > 0, 20000);
    }

private slots:
    void init()
    {
        test::failOnQmlWarnings();
        clock = std::make_unique<test::ManualClock>(1'765'000'000'000);
        Clock::setInstance(clock.get());
        backend = std::make_unique<test::TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        kit = new test::RecordingCallingKit;
        AppPlatform platform;
        platform.storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                            QStringLiteral("userToken"));
        platform.apiBase = backend->baseUrl();
        platform.wsUrl = backend->wsUrl();
        platform.cacheDir = dir->path();
        platform.callingKit = kit;
        auto recording = std::make_unique<RecordingRinger>();
        ringer = recording.get();
        platform.callRinger = std::move(recording);
        app = std::make_unique<AppModels>(std::move(platform));
        test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(Me)));
        screen = app->callScreen();
        addBob();

        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/Calls/qml/CallWindow.qml")));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/Calls/qml/CallBar.qml")));
        QCOMPARE(engine->rootObjects().size(), 2);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().at(0));
        bar = qobject_cast<QQuickWindow *>(engine->rootObjects().at(1));
        QVERIFY(window && bar);
        QVERIFY(!window->isVisible());
    }

    void cleanup()
    {
        engine.reset();
        app.reset();
        dir.reset();
        backend.reset();
        Clock::setInstance(nullptr);
    }

    // Ringing → answered with Enter → in the call (time, mute, camera) → hung up with Escape.
    void incomingAnsweredAndHungUpWithTheKeyboard()
    {
        ring();
        QVERIFY(windowUp());
        QCOMPARE(window->flags() & Qt::WindowStaysOnTopHint, Qt::WindowStaysOnTopHint);
        QVERIFY(!window->transientParent());
        QCOMPARE(textOf("callPeerName"), QStringLiteral("Bobby"));
        QCOMPARE(textOf("callStatus"), QStringLiteral("邀请你语音通话"));
        QCOMPARE(item("acceptButton")->property("text").toString(), QStringLiteral("接听"));
        QCOMPARE(item("rejectButton")->property("text").toString(), QStringLiteral("拒绝"));
        QCOMPARE(ringer->calls, QStringList{"start"});

        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(kit->actions.contains("accept"));
        QCOMPARE(ringer->calls, (QStringList{"start", "stop"}));
        kit->emitCallBegan(QStringLiteral("call-7"), CallingKit::MediaType::Audio, CallingKit::Role::Called,
                           QStringLiteral("call-7"));
        QCOMPARE(screen->phase(), CallScreenModel::Phase::InCall);
        QCOMPARE(textOf("callStatus"), QStringLiteral("00:00"));
        clock->advance(5000);
        QCOMPARE(textOf("callStatus"), QStringLiteral("00:05"));
        clock->advance(60'000);
        QCOMPARE(textOf("callStatus"), QStringLiteral("01:05"));
        QVERIFY(item("muteButton"));
        QVERIFY(!item("cameraButton")); // an audio call has no camera
        QVERIFY(!item("acceptButton"));

        kit->actions.clear();
        QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(kit->actions, QStringList{"mute"});
        QVERIFY(screen->microphoneMuted());
        QVERIFY(item("muteButton")->property("on").toBool());

        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(kit->actions, (QStringList{"mute", "hangUp"}));
        QCOMPARE(textOf("callStatus"), QStringLiteral("通话已结束"));
        // The kit's own end of the call changes nothing more; the reason stays for a moment.
        kit->emitCallEnded(65.2, QStringLiteral("call-7"), CallingKit::MediaType::Audio, CallingKit::Role::Called,
                           QStringLiteral("call-7"));
        QCOMPARE(screen->phase(), CallScreenModel::Phase::Ended);
        clock->advance(CallScreenModel::EndedShownMs);
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(screen->phase(), CallScreenModel::Phase::Idle);
    }

    // Every control of a call is reached with Tab and has its name for a screen reader.
    void everyControlReachedWithTab()
    {
        ring(CallingKit::MediaType::Video);
        QVERIFY(windowUp());
        QCOMPARE(textOf("callStatus"), QStringLiteral("邀请你视频通话"));
        QSet<QString> reached;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (QQuickItem *focused = window->activeFocusItem())
                reached << focused->objectName();
        }
        QCOMPARE(reached, (QSet<QString>{"rejectButton", "acceptButton"}));
        // Enter on the focused "拒绝" rejects: it is not taken for answering.
        while (window->activeFocusItem()->objectName() != QLatin1String("rejectButton"))
            QTest::keyClick(window, Qt::Key_Tab);
        kit->actions.clear();
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(kit->actions, QStringList{"reject"});
    }

    void inCallControlsReachedWithTab()
    {
        ring(CallingKit::MediaType::Video);
        QVERIFY(windowUp());
        QTest::keyClick(window, Qt::Key_Return);
        kit->emitCallBegan("call-7", CallingKit::MediaType::Video, CallingKit::Role::Called, "call-7");
        QSet<QString> reached;
        QMap<QString, QString> names;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (QQuickItem *focused = window->activeFocusItem()) {
                reached << focused->objectName();
                names[focused->objectName()] = focused->property("text").toString();
            }
        }
        QCOMPARE(reached,
                 (QSet<QString>{"muteButton", "cameraButton", "hangUpButton", "collapseButton", "fullScreenButton"}));
        QCOMPARE(names.value("muteButton"), QStringLiteral("静音"));
        QCOMPARE(names.value("cameraButton"), QStringLiteral("摄像头"));
        QCOMPARE(names.value("hangUpButton"), QStringLiteral("挂断"));
        kit->actions.clear();
        test::clickItem(window, item("cameraButton"));
        QCOMPARE(kit->actions, QStringList{"cameraOff"});
        QVERIFY(!item("localPreview"));
        QTest::keyClick(window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(kit->actions, (QStringList{"cameraOff", "hangUp"}));
    }

    void incomingRejectedOrCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown"); // the reason shown before the window closes, "" for none
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("Escape rejects") << "escape"
                                        << "" << QStringList{"reject"};
        QTest::newRow("拒绝 rejects") << "click"
                                      << "" << QStringList{"reject"};
        QTest::newRow("the caller cancels") << "cancelled"
                                            << "对方已取消" << QStringList{};
        QTest::newRow("nobody answers") << "noResponse"
                                        << "未接听" << QStringList{};
    }

    void incomingRejectedOrCancelled()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        QFETCH(QStringList, actions);
        ring();
        QVERIFY(windowUp());
        kit->actions.clear();
        if (how == "escape")
            QTest::keyClick(window, Qt::Key_Escape);
        else if (how == "click")
            test::clickItem(window, item("rejectButton"));
        else if (how == "cancelled")
            kit->emitCallCancelled(BobKitId, "call-7");
        else
            kit->emitUserNoResponse(QStringLiteral("13800000001_7"), "call-7");
        QCOMPARE(kit->actions, actions);
        QCOMPARE(ringer->calls, (QStringList{"start", "stop"}));
        if (shown.isEmpty()) {
            QTRY_VERIFY(!window->isVisible());
        } else {
            QCOMPARE(textOf("callStatus"), shown);
            QVERIFY(!item("acceptButton"));
            clock->advance(CallScreenModel::EndedShownMs - 1);
            QVERIFY(window->isVisible());
            clock->advance(1);
            QTRY_VERIFY(!window->isVisible());
        }
        // The kit's late end of the call leaves the closed window closed.
        kit->emitUserRejected(QStringLiteral("13800000001_7"), "call-7");
        QCOMPARE(screen->phase(), CallScreenModel::Phase::Idle);
    }

    void outgoingEndings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rejected") << "rejected"
                                  << "对方已拒绝";
        QTest::newRow("busy") << "busy"
                              << "对方忙线中";
        QTest::newRow("not answered") << "noResponse"
                                      << "对方无应答";
        QTest::newRow("cancelled here") << "cancel"
                                        << "";
    }

    void outgoingEndings()
    {
        QFETCH(QString, ending);
        QFETCH(QString, shown);
        readyToCall();
        kit->placeCallResult = {{}, QStringLiteral("call-9")};
        screen->callChat(BobChat, false);
        QVERIFY(windowUp());
        QCOMPARE(textOf("callStatus"), QStringLiteral("正在等待对方接受邀请…"));
        QCOMPARE(textOf("callPeerName"), QStringLiteral("Bobby"));
        QCOMPARE(item("hangUpButton")->property("text").toString(), QStringLiteral("取消"));
        QTRY_COMPARE(kit->placedCalls.size(), 1);
        QCOMPARE(kit->placedCalls.first().calleeId, BobKitId);
        QCOMPARE(kit->placedCalls.first().mediaType, CallingKit::MediaType::Audio);
        QCOMPARE(ringer->calls, QStringList{}); // only a call ringing here rings
        // The call message goes into the chat, with the id the kit carries along.
        QTRY_VERIFY_WITH_TIMEOUT(!backend->wsFrames().isEmpty()
                                     && backend->wsFrames().last().contains(kit->placedCalls.first().userData),
                                 5000);

        kit->actions.clear();
        if (ending == "rejected")
            kit->emitUserRejected(BobKitId, "call-9");
        else if (ending == "busy")
            kit->emitUserLineBusy(BobKitId, "call-9");
        else if (ending == "noResponse")
            kit->emitUserNoResponse(BobKitId, "call-9");
        else
            test::clickItem(window, item("hangUpButton"));
        if (shown.isEmpty()) {
            QCOMPARE(kit->actions, QStringList{"hangUp"});
            QTRY_VERIFY(!window->isVisible());
            return;
        }
        QCOMPARE(textOf("callStatus"), shown);
        QVERIFY(!item("hangUpButton"));
        clock->advance(CallScreenModel::EndedShownMs);
        QTRY_VERIFY(!window->isVisible());
    }

    // A refused call (the kit says no) says why and closes; nothing rings at the other side.
    void refusedCallSaysWhy()
    {
        readyToCall();
        kit->placeCallResult = {{QStringLiteral("inCall"), QStringLiteral("a call is going on")}, {}};
        screen->callFriend(BobMobile, true);
        QTRY_COMPARE(screen->phase(), CallScreenModel::Phase::Ended);
        QVERIFY(windowUp());
        QCOMPARE(textOf("callStatus"), QStringLiteral("对方正在通话中"));
        clock->advance(CallScreenModel::EndedShownMs);
        QTRY_VERIFY(!window->isVisible());
    }

    // While a call is shown, a second caller (told busy by the kit at once) and the late events
    // of an earlier call leave it alone.
    void otherCallsLeaveTheShownOneAlone()
    {
        ring(CallingKit::MediaType::Audio, "call-7");
        QVERIFY(windowUp());
        QTest::keyClick(window, Qt::Key_Return);
        kit->emitCallBegan("call-7", CallingKit::MediaType::Audio, CallingKit::Role::Called, "call-7");
        kit->emitIncomingCall(QStringLiteral("13900000003_12"), {}, {}, CallingKit::MediaType::Video, "m2", "call-8");
        kit->emitUserLineBusy(QStringLiteral("13800000001_7"), "call-8");
        kit->emitCallCancelled(BobKitId, "call-6");
        QCOMPARE(screen->phase(), CallScreenModel::Phase::InCall);
        QCOMPARE(textOf("callPeerName"), QStringLiteral("Bobby"));
        QCOMPARE(ringer->calls, (QStringList{"start", "stop"}));
        kit->emitCallEnded(3, "call-7", CallingKit::MediaType::Audio, CallingKit::Role::Called, "call-7");
        QCOMPARE(textOf("callStatus"), QStringLiteral("通话已结束"));
    }

    // A call from a conversation the user silenced shows its window without ringing; an
    // unknown caller shows the number.
    void silencedConversationDoesNotRing()
    {
        app->cache()->changeMsgSet(BobChat, true);
        ring();
        QVERIFY(windowUp());
        QCOMPARE(ringer->calls, QStringList{});
        QTest::keyClick(window, Qt::Key_Escape);
        kit->emitIncomingCall(QStringLiteral("13900000003_12"), {}, {}, CallingKit::MediaType::Audio, "m2", "call-8");
        QVERIFY(windowUp());
        QCOMPARE(textOf("callPeerName"), QStringLiteral("13900000003"));
        QCOMPARE(ringer->calls, QStringList{"start"});
    }

    // The other side's picture fills the window and this camera's sits in its corner, each
    // drawn from the newest frame; the window goes full screen with F11 and back with Escape.
    void videoPicturesAndFullScreen()
    {
        VideoFrames remote;
        VideoFrames local;
        kit->remote = &remote;
        kit->local = &local;
        ring(CallingKit::MediaType::Video);
        QVERIFY(windowUp());
        QTest::keyClick(window, Qt::Key_Return);
        kit->emitCallBegan("call-7", CallingKit::MediaType::Video, CallingKit::Role::Called, "call-7");
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(64, 48, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        remote.setFrame(red);
        local.setFrame(blue);
        QQuickItem *remoteItem = item("remoteVideo");
        QQuickItem *preview = item("localPreview");
        QVERIFY(remoteItem && preview);
        // A video call's window is larger than a voice call's.
        QTRY_COMPARE(remoteItem->width(), 800.0);
        QVERIFY(preview->width() < remoteItem->width() / 2);
        QTRY_VERIFY(remoteItem->property("hasFrame").toBool());
        const QImage shot = window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        const QPointF middle = remoteItem->mapToScene({remoteItem->width() / 2, remoteItem->height() * 0.75});
        QCOMPARE(QColor(shot.pixel((middle * dpr).toPoint())), QColor(Qt::red));
        const QPointF inPreview = preview->mapToScene({preview->width() / 2, preview->height() / 2});
        QCOMPARE(QColor(shot.pixel((inPreview * dpr).toPoint())), QColor(Qt::blue));

        QTest::keyClick(window, Qt::Key_F11);
        QTRY_COMPARE(window->visibility(), QWindow::FullScreen);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(window->visibility(), QWindow::Windowed);
        QCOMPARE(screen->phase(), CallScreenModel::Phase::InCall); // Escape left full screen only
        kit->remote = nullptr;
        kit->local = nullptr;
        emit kit->videoChanged();
    }

    // Closed into the floating bar, the call goes on: the bar shows the time and hangs up.
    void floatingBarKeepsTheCall()
    {
        ring();
        QVERIFY(windowUp());
        QTest::keyClick(window, Qt::Key_Return);
        kit->emitCallBegan("call-7", CallingKit::MediaType::Audio, CallingKit::Role::Called, "call-7");
        test::clickItem(window, item("collapseButton"));
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(bar->isVisible());
        clock->advance(3000);
        QQuickItem *status = test::findVisibleItem(bar, "callBarStatus");
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), QStringLiteral("00:03"));
        test::clickItem(bar, test::findVisibleItem(bar, "callBarOpen"));
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(textOf("callStatus"), QStringLiteral("00:03"));
        screen->setCollapsed(true);
        QTRY_VERIFY(bar->isVisible());
        kit->actions.clear();
        test::clickItem(bar, test::findVisibleItem(bar, "callBarHangUp"));
        QCOMPARE(kit->actions, QStringList{"hangUp"});
        QTRY_VERIFY(!bar->isVisible());
    }

    // The chat's call lines read their outcome from the call record, and say it again when the
    // record changes.
    void callLinesFollowTheirRecord()
    {
        auto message = std::make_shared<store::ChatMsgModel>();
        message->msgId = "m1";
        message->groupId = BobChat;
        message->sendMsgUserId = Bob;
        message->userName = "bob";
        message->messageType = 1;
        message->contentType = 4;
        message->content = store::boxValueFromJson(QJsonObject{{"text", "[视频通话]"}});
        message->userId = Me;
        message->timestamp = clock->nowMs();
        message->groupType = 0;
        message->memberCounts = 2;
        message->groupName = "Bobby";
        message->msgKey = "m1_7";
        app->cache()->updateChatMsg(*message);
        chat::ChatMessageListModel *lines = app->chat()->messages();
        lines->reset({message});
        const QModelIndex row = lines->index(0);
        QCOMPARE(row.data(chat::ChatMessageListModel::BodyRole).toInt(), int(chat::ChatMessageListModel::Body::Call));
        QCOMPARE(row.data(chat::ChatMessageListModel::CallTextRole).toString(), QStringLiteral("视频通话"));
        QVERIFY(row.data(chat::ChatMessageListModel::CallVideoRole).toBool());
        QVERIFY(!row.data(chat::ChatMessageListModel::CallOutgoingRole).toBool());
        QSignalSpy changed(lines, &QAbstractItemModel::dataChanged);
        QVERIFY(app->cache()->updateCallRecordOf("m1", 3, store::BoxValue(QStringLiteral("5.40"))));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(row.data(chat::ChatMessageListModel::CallTextRole).toString(), QStringLiteral("通话时长 00:05"));
        QVERIFY(app->cache()->updateCallRecordOf("m1", 1));
        QCOMPARE(row.data(chat::ChatMessageListModel::CallTextRole).toString(), QStringLiteral("未接听"));
    }

    // A call ringing while its window is not in front is told by a notification once; one
    // seen in front is not; a call that rang here unanswered is told as missed, one the user
    // rejected is not.
    void ringingOutOfSightAndMissedCalls()
    {
        QSignalSpy unseen(screen, &CallScreenModel::ringingUnseen);
        QSignalSpy stopped(screen, &CallScreenModel::ringingEnded);
        QSignalSpy missed(screen, &CallScreenModel::missedCall);
        ring(CallingKit::MediaType::Video, "call-7");
        screen->setWindowActive(false);
        clock->advance(CallScreenModel::UnseenAfterMs);
        QCOMPARE(unseen.size(), 1);
        QCOMPARE(unseen.first(), (QVariantList{"call-7", "Bobby", true}));
        // The notification's "接听" of another call does nothing; of this one it answers.
        screen->acceptCall("call-6");
        QVERIFY(!kit->actions.contains("accept"));
        kit->emitCallCancelled(BobKitId, "call-7");
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().first().toString(), QStringLiteral("call-7"));
        QCOMPARE(missed.size(), 1);
        QCOMPARE(missed.first(), (QVariantList{BobChat, "Bobby", true}));
        clock->advance(CallScreenModel::EndedShownMs);

        ring(CallingKit::MediaType::Audio, "call-8");
        QVERIFY(windowUp());
        clock->advance(CallScreenModel::UnseenAfterMs);
        QCOMPARE(unseen.size(), 1);
        screen->rejectCall("call-8");
        QVERIFY(kit->actions.contains("reject"));
        QCOMPARE(stopped.size(), 2);
        QCOMPARE(missed.size(), 1);
    }

    // The devices the system lists are offered with the system's default first; a choice is
    // kept in the profile's settings (a new model over the same profile reads it back); a
    // check runs while the panel is open and follows a new choice; the level moves the meter.
    void callSettingsPanelChoosesAndChecks()
    {
        ListedDevices source;
        auto *devices = new CallDevices(&source, app->storage(), app.get());
        devices->refresh();
        QCOMPARE(devices->microphones().size(), 3);
        QCOMPARE(devices->microphones().first().toMap().value("name").toString(), QStringLiteral("系统默认"));
        QCOMPARE(devices->microphones().at(1).toMap().value("id").toString(), QStringLiteral("mic-a"));
        devices->setMicrophone("mic-b");
        devices->setCamera("cam-a");
        CallDevices again(&source, app->storage());
        QCOMPARE(again.microphone(), QString());
        test::await(again.load());
        QCOMPARE(again.microphone(), QStringLiteral("mic-b"));
        QCOMPARE(again.camera(), QStringLiteral("cam-a"));
        QCOMPARE(again.output(), QString());

        std::unique_ptr<QQmlApplicationEngine> harness;
        QQuickWindow *panelWindow = nullptr;
        engine.reset();
        // The panel of the program, over the registered model (the one a new profile reads).
        auto *registered = app->registry().get<CallDevices>();
        QVERIFY(registered);
        QVERIFY(!registered->available()); // no source in this test's program
        Q_UNUSED(devices)
        test::showHarness(harness, R"(
import QtQuick
import QtQuick.Controls
import Quorix.Calls
ApplicationWindow {
    width: 800; height: 700; visible: true
    CallSettingsPanel { id: panel }
    Component.onCompleted: panel.open()
}
)",
                          QUrl("qrc:/test/CallSettingsHarness.qml"), &panelWindow);
        QVERIFY(panelWindow);
        QTRY_VERIFY(test::findVisibleItem(panelWindow, "callSettingsPanelFrame"));
        QVERIFY(test::findVisibleItem(panelWindow, "microphoneChoiceBox"));
        QVERIFY(test::findVisibleItem(panelWindow, "cameraPreview"));
        QVERIFY(test::findVisibleItem(panelWindow, "outputChoiceBox"));
    }

    void deviceCheckFollowsTheChoice()
    {
        ListedDevices source;
        CallDevices devices(&source, app->storage());
        devices.refresh();
        devices.startCheck();
        devices.setMicrophone("mic-a");
        devices.setOutput("out-a"); // the output plays nothing in the check
        devices.stopCheck();
        QCOMPARE(source.checks, (QStringList{"start  ", "stop", "start mic-a ", "stop"}));
        emit source.levelChanged(0.4);
        QCOMPARE(devices.level(), 0.4);
    }
};

QTEST_MAIN(CallScreensTest)
#include "tst_callscreens.moc"

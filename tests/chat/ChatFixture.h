// ChatFixture: the chat models as the program builds and wires them (AppModels) over real
// parts — the loopback test backend for REST and the WebSocket, a cache in a temporary folder —
// with the current user 7 signed in, the conversation list shown, and a hand-driven clock.
#pragma once

#include "Await.h"
#include "ManualClock.h"
#include "TestApp.h"
#include "TestBackend.h"

#include "app/AppModels.h"
#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "core/ChatFocus.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/FilePickerHelper.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "realtime/PushHandler.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace quorix::test {

// Builds the whole set of app models on a local backend, gives tests direct references to the ones
// they use, and makes the records and replies they feed in. Construction starts the backend,
// builds the models, installs the clock, stores the user id, signs in and begins recording toasts
// and badge changes. Tests then act through the models and read back toasts, badges or the frames
// the backend received. The order of members matters: the models depend on the backend and folder
// declared before them, and the references depend on the models.
constexpr qint64 Me = 7;

struct ChatFixture
{
    // The clock, backend and folder are declared before app, so they are ready when it is built
    // and are destroyed after it.
    ManualClock clock{1'765'000'000'000};
    TestBackend backend;
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app = build(backend, dir);
    // This and the references after it point into app and are valid only until the destructor
    // resets it.
    StorageService &storage = *app->storage();
    ToastService &toast = *app->toast();
    Navigator &navigator = *app->navigator();
    LoadingOverlayState &overlay = *app->overlay();
    ApiService &api = *app->api();
    store::LocalStoreManager &store = *app->cache();
    WebSocketManager &socket = *app->socket();
    FilePickerHelper &filePicker = *app->files();
    chat::ChatPageModel &chat = *app->chat();
    chat::MsgPageModel &msgs = *app->msgs();
    PushHandler &push = *app->push();
    MainLayoutPageModel &layout = *app->layout();
    HomePageModel &home = *app->home();
    CurrentUser &currentUser = *app->currentUser();
    // Toasts in the order shown, each with its kind in front, such as "err:" plus the text.
    QStringList toasts;
    // The menu badge each time it changed.
    QList<int> badges;

    // Static because it runs while members are still being initialised. The backend is started
    // before its addresses are read.
    static std::unique_ptr<AppModels> build(TestBackend &backend, QTemporaryDir &dir)
    {
        backend.start();
        return makeTestApp(backend.baseUrl(), backend.wsUrl(), dir.path());
    }

    ChatFixture()
    {
        // Installed after app has been built, so the hand-driven time applies from here on, not
        // during the building.
        Clock::setInstance(&clock);
        navigator.push(QStringLiteral("/"));
        // The id is in storage before the user is set, so whatever reacts to the sign-in can
        // already find it there.
        await(storage.setItem(StorageService::UserIdKey, QString::number(Me)));
        signIn(SessionUser{Me, QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("a.png"),
                           QStringLiteral("13800000001")});
        // Using the toast service as context ends the connection when the service goes. Recording
        // starts after the sign-in, so toasts shown during it are not in the list.
        QObject::connect(&toast, &ToastService::shown, &toast,
                         [this](const QString &, const QString &text, ToastService::Kind kind) {
                             // Each kind other than Error is written as success.
                             toasts.append((kind == ToastService::Error ? "err:" : "success:") + text);
                         });
        QObject::connect(&home, &HomePageModel::messageBadgeChanged, &home,
                         [this] { badges.append(home.messageBadge()); });
    }
    ~ChatFixture()
    {
        // Done here rather than left to member destruction: toasts and badges are declared after
        // app and would be gone first, while signals sent during teardown still append to them.
        // The clock is taken away only once no model is left to read it.
        app.reset();
        Clock::setInstance(nullptr);
    }

    void signIn(const SessionUser &user) { currentUser.set(user); }
    QString menuKey() const { return layout.menuKey(); }
    QString chatTitle() const { return layout.chatTitle(); }
    // Another screen than the conversation list is shown.
    void showMenu(const QString &key) { layout.updateMenuKey(key); }

    // The envelope of a successful reply; the payload goes under data.
    static QJsonObject ok(const QJsonValue &data) { return {{"code", 200}, {"data", data}, {"message", "ok"}}; }

    // Makes a conversation row but does not store it. Unread is text here, unlike the number in
    // groupInfo, and the key joins group and user: g1 gives g1_7.
    std::shared_ptr<store::MsgListModel> row(const QString &groupId, const QString &name, qint64 time,
                                             const QString &unread = QStringLiteral("0"), bool pinned = false,
                                             bool muted = false, qint64 groupType = 1, qint64 members = 3)
    {
        auto r = std::make_shared<store::MsgListModel>();
        r->groupId = groupId;
        r->groupName = name;
        r->lastMsgTime = time;
        r->unReadNum = unread;
        r->isPinned = pinned;
        r->isMuted = muted;
        r->groupType = groupType;
        r->memberCounts = members;
        r->ownerId = Me;
        r->msgListKey = groupId + "_" + QString::number(Me);
        return r;
    }

    // Makes a cached message without storing it. userId is the owner of the copy and stays 7 even
    // when the sender is someone else; the sender goes into sendMsgUserId and decides between the
    // names alice and bob.
    static std::shared_ptr<store::ChatMsgModel> message(const QString &id, const QString &groupId, qint64 sender,
                                                        qint64 timestamp, qint64 contentType = 1)
    {
        auto m = std::make_shared<store::ChatMsgModel>();
        m->msgId = id;
        m->groupId = groupId;
        m->sendMsgUserId = sender;
        m->userName = sender == Me ? "alice" : "bob";
        m->messageType = 1;
        m->contentType = contentType;
        // Content type 2 gets an image address made from the id, and other types get text: id 5
        // gives 5.png or m5.
        m->content = store::boxValueFromJson(contentType == 2 ? QJsonObject{{"fullPath", "https://img/" + id + ".png"}}
                                                              : QJsonObject{{"text", "m" + id}});
        m->userId = Me;
        m->timestamp = timestamp;
        m->groupType = 1;
        m->memberCounts = 3;
        m->groupName = "Team";
        m->msgKey = id + "_" + QString::number(Me);
        return m;
    }

    // A group record as the group-info and group-list replies carry it.
    static QJsonObject groupInfo(const QString &groupId, const QString &name, qint64 groupType, qint64 unread,
                                 const QString &lastTime = QStringLiteral("2025-12-06 10:00:00"),
                                 qint64 groupStatus = 0, qint64 createUser = 7, qint64 members = 5,
                                 qint64 friendUserId = 0)
    {
        // Three parts: the user's own state in the group, the group itself and its last message.
        // Pinning and muting have no parameter here, so topFlag and chatStatus stay 0.
        return QJsonObject{
            {"groupUser",
             QJsonObject{{"unReadNum", unread}, {"createUser", createUser}, {"topFlag", 0}, {"chatStatus", 0}}},
            {"imGroup", QJsonObject{{"groupId", groupId},
                                    {"groupName", name},
                                    {"groupType", groupType},
                                    {"memberCounts", members},
                                    {"groupStatus", groupStatus},
                                    {"friendUserId", friendUserId},
                                    {"groupAvatar", "g.png"}}},
            {"imGroupMessageRef",
             QJsonObject{{"createTime", lastTime}, {"lastMsgContent", "last"}, {"userName", "bob"}}}};
    }

    // A message as the server's history carries it: the time is text, not the number that
    // message() takes, and the name is bob whoever the sender is.
    static QJsonObject history(const QString &id, qint64 sender, const QString &time, qint64 contentType = 1,
                               const QJsonObject &content = {{"text", "hist"}})
    {
        return {{"id", id},         {"userId", sender},           {"userName", "bob"},
                {"messageType", 1}, {"contentType", contentType}, {"content", content},
                {"platFrom", 2},    {"createTime", time}};
    }

    bool openSocket()
    {
        await(socket.connect());
        // Waits until both ends see the connection, because the client can be open before the
        // backend has counted it. Gives false after 20 seconds, so callers should check the
        // result.
        return QTest::qWaitFor([this] { return socket.isOpen() && backend.wsOpenCount() > 0; }, 20000);
    }

    QList<QJsonObject> sentChatFrames() const { return chatFrames(backend); }

    // The messages of the "Chatting" frames the backend's WebSocket received, in order.
    static QList<QJsonObject> chatFrames(const TestBackend &backend)
    {
        QList<QJsonObject> out;
        for (const QString &f : backend.wsFrames()) {
            // Text that isn't a JSON object parses to an empty object, whose code is empty, so
            // such a frame is skipped like one with another code.
            const QJsonObject o = QJsonDocument::fromJson(f.toUtf8()).object();
            if (o.value("code").toString() == QLatin1String("Chatting"))
                out.append(o.value("message").toObject());
        }
        return out;
    }
};

} // namespace quorix::test

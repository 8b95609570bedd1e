// ChatFixture: the real parts the chat models run on — the loopback test backend for REST
// and the WebSocket, the REST client, a cache in a temporary folder, the connection, toasts
// and the loading overlay — with the current user 7 and a hand-driven clock.
#pragma once

#include "Await.h"
#include "ManualClock.h"
#include "TestBackend.h"

#include "chat/ChatPageModel.h"
#include "chat/ChatWiring.h"
#include "chat/MsgPageModel.h"
#include "core/LoadingOverlayState.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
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

constexpr qint64 Me = 7;

struct ChatFixture
{
    ManualClock clock{1'765'000'000'000};
    TestBackend backend;
    QTemporaryDir dir;
    StorageService storage{std::make_unique<MemorySettingsBackend>(), nullptr, QStringLiteral("userToken")};
    ToastService toast{nullptr};
    Navigator navigator;
    LoadingOverlayState overlay{nullptr};
    std::optional<SessionUser> user =
        SessionUser{Me, QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("a.png"), QStringLiteral("13800000001")};
    SessionUserSource userSource = [this] { return user; };
    ApiService api{&storage, &toast, &navigator};
    store::LocalStoreManager store{[] { return QString::number(Me); }};
    WebSocketManager socket{QUrl(), &storage, userSource};
    FilePickerHelper filePicker{&storage, &toast, &overlay};
    chat::ChatPageModel chat{&api, &socket, &store, &toast, &overlay, &filePicker, userSource};
    chat::MsgPageModel msgs{&api, &store, &toast, userSource};
    PushHandler push{&store, userSource};
    QStringList toasts;
    QString menuKey = QStringLiteral("msg");
    QString chatTitle;
    QList<int> badges;

    ChatFixture()
    {
        Clock::setInstance(&clock);
        navigator.push(QStringLiteral("/"));
        store.init(dir.path());
        backend.start();
        api.setBaseUrl(backend.baseUrl());
        filePicker.setBaseUrl(backend.baseUrl());
        socket.setSocketUrl(backend.wsUrl());
        QObject::connect(&toast, &ToastService::shown, &toast,
                         [this](const QString &, const QString &text, const QString &type) { toasts.append(type + ":" + text); });
        chat::ChatWiring::wire(api, socket, push, store, msgs, chat, [this] { return menuKey; });
        msgs.hooks().setMenuKey = [this](const QString &key) { menuKey = key; };
        msgs.hooks().setChatTitle = [this](const QString &title) { chatTitle = title; };
        msgs.hooks().updateMessageBadge = [this](int n) { badges.append(n); };
    }
    ~ChatFixture() { Clock::setInstance(nullptr); }

    static QJsonObject ok(const QJsonValue &data) { return {{"code", 200}, {"data", data}, {"message", "ok"}}; }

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

    std::shared_ptr<store::ChatMsgModel> message(const QString &id, const QString &groupId, qint64 sender,
                                                 qint64 timestamp, qint64 contentType = 1)
    {
        auto m = std::make_shared<store::ChatMsgModel>();
        m->msgId = id;
        m->groupId = groupId;
        m->sendMsgUserId = sender;
        m->userName = sender == Me ? "alice" : "bob";
        m->messageType = 1;
        m->contentType = contentType;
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
                                 const QString &lastTime = QStringLiteral("2025-12-06 10:00:00"), qint64 groupStatus = 0,
                                 qint64 createUser = 7, qint64 members = 5, qint64 friendUserId = 0)
    {
        return QJsonObject{
            {"groupUser", QJsonObject{{"unReadNum", unread}, {"createUser", createUser}, {"topFlag", 0}, {"chatStatus", 0}}},
            {"imGroup", QJsonObject{{"groupId", groupId}, {"groupName", name}, {"groupType", groupType},
                                    {"memberCounts", members}, {"groupStatus", groupStatus}, {"friendUserId", friendUserId},
                                    {"groupAvatar", "g.png"}}},
            {"imGroupMessageRef", QJsonObject{{"createTime", lastTime}, {"lastMsgContent", "last"}, {"userName", "bob"}}}};
    }

    static QJsonObject history(const QString &id, qint64 sender, const QString &time, qint64 contentType = 1,
                               const QJsonObject &content = {{"text", "hist"}})
    {
        return {{"id", id}, {"userId", sender}, {"userName", "bob"}, {"messageType", 1}, {"contentType", contentType},
                {"content", content}, {"platFrom", 2}, {"createTime", time}};
    }

    bool openSocket()
    {
        await(socket.connect());
        return QTest::qWaitFor([this] { return socket.isOpen() && backend.wsOpenCount() > 0; }, 20000);
    }

    QList<QJsonObject> sentChatFrames() const
    {
        QList<QJsonObject> out;
        for (const QString &f : backend.wsFrames()) {
            const QJsonObject o = QJsonDocument::fromJson(f.toUtf8()).object();
            if (o.value("code").toString() == QLatin1String("Chatting"))
                out.append(o.value("message").toObject());
        }
        return out;
    }
};

} // namespace quorix::test

#include "app/AppModels.h"

#include "account/AccountPages.h"
#include "account/GeTuiModel.h"
#include "account/LoginPageModel.h"
#include "account/RegisterPageModel.h"
#include "account/UserInfoModel.h"
#include "calls/CallingModel.h"
#include "calls/UnavailableCallingKit.h"
#include "chat/ChatPageModel.h"
#include "chat/ClockDelay.h"
#include "chat/MsgPageModel.h"
#include "core/ChatFocus.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/Log.h"
#include "core/Navigator.h"
#include "core/SessionSteps.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"
#include "core/WindowUtils.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/CameraHelper.h"
#include "net/FilePickerHelper.h"
#include "net/StorageService.h"
#include "notify/LocalNotificationService.h"
#include "realtime/PushHandler.h"
#include "realtime/WebSocketManager.h"

namespace quorix {

namespace {

// Once the user is loaded, first the real-time connection: awaited at start-up; after a
// sign-in it connects while the next steps run.
QCoro::Task<void> connectStep(WebSocketManager *socket, bool signIn)
{
    QCoro::Task<void> connecting = socket->connect();
    if (!signIn)
        co_await connecting;
}

// Last, the catch-up with the server's unread messages, started without waiting: the main
// window shows at once and the conversation list says that it is receiving. Start-up also
// starts counting the pending friend requests.
QCoro::Task<void> catchUpStep(chat::MsgPageModel *msgs, HomePageModel *home, bool signIn)
{
    msgs->getMyChatGroupList();
    if (!signIn)
        home->fetchBadgeCounts();
    co_return;
}

} // namespace

AppModels::AppModels(AppPlatform platform, QObject *parent)
    : QObject(parent)
{
    // The QML singletons hand out what this registry holds.
    ModelRegistry::setInstance(&m_registry);
    build(platform);
    connectModels();
    addSessionSteps();
}

AppModels::~AppModels()
{
    if (ModelRegistry::instance() == &m_registry)
        ModelRegistry::setInstance(nullptr);
}

void AppModels::build(AppPlatform &platform)
{
    // Services.
    m_navigator = m_registry.registerPermanent(new Navigator(nullptr));
    m_registry.setNavigator(m_navigator);
    m_toast = m_registry.registerPermanent(new ToastService(nullptr));
    m_overlay = m_registry.registerPermanent(new LoadingOverlayState(nullptr));
    m_window = m_registry.registerPermanent(new WindowUtils(nullptr));
    m_registry.registerPermanent(new TimeFormat(nullptr));
    m_storage = m_registry.registerPermanent(platform.storage.release());
    m_api = m_registry.registerPermanent(new ApiService(m_storage, m_toast));
    m_api->setBaseUrl(platform.apiBase);
    m_api->setRequestTimeout(platform.requestTimeoutMs);
    m_files = m_registry.registerPermanent(new FilePickerHelper(m_storage, m_toast, m_overlay));
    m_files->setBaseUrl(m_api->baseUrl());
    m_pushClient = m_registry.registerPermanent(new GeTuiModel);
    m_currentUser = m_registry.registerPermanent(new CurrentUser);
    m_focus = m_registry.registerPermanent(new ChatFocus);
    m_steps = m_registry.registerPermanent(new SessionSteps);

    // The cache reads the signed-in user from the settings on every call, so a new sign-in
    // is seen at once.
    StorageService *storage = m_storage;
    m_cache = m_registry.registerPermanent(new store::LocalStoreManager(
        [storage] { return storage->setting(StorageService::UserIdKey).value_or(QString()); }));
    // Only the conversation rows open now (the first screen shows them); the rest opens after
    // the first frame, or at the first operation that needs it.
    m_cache->init(platform.cacheDir, platform.cacheLookup, store::LocalStoreManager::Opening::Staged);

    // The account and the main window.
    m_userInfo = m_registry.registerPermanent(new UserInfoModel(m_api, m_storage, m_toast, m_currentUser));
    m_home = m_registry.registerPermanent(new HomePageModel(m_window));
    m_layout = m_registry.registerPermanent(new MainLayoutPageModel(m_window, m_home));
    m_registry.registerPermanent(new AccountPages(nullptr));
    m_registry.registerLazy<LoginPageModel>([this] {
        auto *login = new LoginPageModel(m_api, m_storage, m_toast, m_userInfo, m_steps, m_navigator, m_pushClient);
        connect(login, &LoginPageModel::signedIn, this, [this] {
            // The first signed-in view: the normal window with the conversation list, no chat.
            m_window->resize(HomePageModel::NormalWidth, HomePageModel::NormalHeight);
            m_layout->updateMenuKey(MainLayoutPageModel::MenuMsg);
            m_layout->updateChatTitle(QString());
        });
        return login;
    });
    m_registry.registerLazy<RegisterPageModel>(
        [this] { return new RegisterPageModel(m_api, m_toast, m_navigator, m_pushClient); });
    m_registry.registerLazy<CameraHelper>([] { return new CameraHelper; });

    // The real-time channel and the conversations.
    m_socket = m_registry.registerPermanent(new WebSocketManager(platform.wsUrl, m_storage, m_currentUser));
    m_push = m_registry.registerPermanent(new PushHandler(m_cache, m_currentUser, m_focus));
    m_chat = m_registry.registerPermanent(
        new chat::ChatPageModel(m_api, m_socket, m_cache, m_toast, m_overlay, m_files, m_currentUser));
    m_msgs =
        m_registry.registerPermanent(new chat::MsgPageModel(m_api, m_cache, m_toast, m_currentUser, m_focus, m_chat));

    // Calls: without an installed kit, one whose sign-in fails, which only leaves the program
    // without calls (docs/calling-kit.md tells how a kit plugs in).
    CallingKit *kit = platform.callingKit ? platform.callingKit : new UnavailableCallingKit;
    m_calling = m_registry.registerPermanent(new CallingModel(kit, m_cache, m_userInfo));
    kit->setParent(m_calling);
}

void AppModels::connectModels()
{
    // Frames from the server go to the push handling; the cache tells the lists what changed.
    connect(m_socket, &WebSocketManager::frameReceived, m_push, &PushHandler::handleFrame);
    // While the connection is open, what it brings keeps the list current.
    connect(m_socket, &WebSocketManager::frameReceived, m_msgs, [this] { m_msgs->markSynced(); });
    connect(m_socket, &WebSocketManager::connectionChanged, m_msgs, [this] { m_msgs->setOnline(m_socket->isOpen()); });
    connect(m_push, &PushHandler::groupStatusChanged, m_chat, &chat::ChatPageModel::applyGroupStatus);
    connect(m_push, &PushHandler::groupMembersChanged, m_chat, &chat::ChatPageModel::reloadGroup);
    // What was pushed while the connection was down is fetched once it is back.
    connect(m_socket, &WebSocketManager::reconnected, m_msgs, [this] { m_msgs->getMyChatGroupList(); });

    // Part of the cache was found damaged when it opened: told once.
    connect(m_cache, &store::LocalStoreManager::cacheDamaged, m_toast, [this] {
        auto *helper = LocalizationHelper::instance();
        m_toast->showToast(helper && helper->isInitialized()
                               ? helper->currentLocalization()->text(QStringLiteral("cacheDamaged"))
                               : QStringLiteral("部分本地缓存已损坏，损坏之前的内容已保留"),
                           QStringLiteral("err"));
    });

    // The menu badge follows the conversation list's unread total.
    connect(m_msgs, &chat::MsgPageModel::unreadTotalChanged, m_home,
            [this] { m_home->updateMessageBadge(m_msgs->unreadTotal()); });

    // Opening a conversation shows the chat pane (or the notices) under its title.
    connect(m_msgs, &chat::MsgPageModel::conversationShown, m_layout, [this](bool notices, const QString &title) {
        m_layout->updateMenuKey(notices ? MainLayoutPageModel::MenuNotice : MainLayoutPageModel::MenuMsg);
        m_layout->updateChatTitle(title);
    });

    // What the user is looking at decides how arriving messages and notices are taken.
    connect(m_layout, &MainLayoutPageModel::menuKeyChanged, m_focus, [this] { followFocus(); });
    connect(m_chat, &chat::ChatPageModel::chatGroupIdChanged, m_focus, [this] { followFocus(); });
    followFocus();

    // A 401 ended the session: the server would refuse the token anyway, and the calling kit
    // must not stay signed in as a user whose session is over (the next sign-in may be
    // someone else's, and callingLogin does nothing while signed in).
    connect(m_api, &ApiService::sessionExpired, m_socket, &WebSocketManager::disconnect);
    connect(m_api, &ApiService::sessionExpired, m_calling, [this] { m_calling->callingLogout(); });
    // The pages of the ended session are freed, not kept under the sign-in screen, and its
    // open chat is closed.
    connect(m_api, &ApiService::sessionExpired, m_navigator, [this] {
        m_chat->closeChat();
        m_layout->updateChatTitle(QString());
        if (m_navigator->currentPath() != QLatin1String("/login"))
            m_navigator->resetTo(QStringLiteral("/login"));
    });
}

void AppModels::followFocus()
{
    const bool messages = m_layout->menuKey() == MainLayoutPageModel::MenuMsg;
    const bool notices = m_layout->menuKey() == MainLayoutPageModel::MenuNotice;
    m_focus->update(messages, notices, m_chat->showsNotices() ? QString() : m_chat->chatGroupId());
}

void AppModels::addSessionSteps()
{
    WebSocketManager *socket = m_socket;
    CallingModel *calling = m_calling;
    chat::MsgPageModel *msgs = m_msgs;
    HomePageModel *home = m_home;
    m_steps->add([socket](bool signIn) { return connectStep(socket, signIn); });
    m_steps->add([calling](bool) { return calling->callingLogin(); });
    m_steps->add([msgs, home](bool signIn) { return catchUpStep(msgs, home, signIn); });
}

void AppModels::setNotificationSink(NotificationSink *sink)
{
    if (m_notifications) {
        delete sink;
        return;
    }
    m_notifications = m_registry.registerPermanent(new LocalNotificationService(sink));
    connect(m_push, &PushHandler::messageReceived, m_notifications, &LocalNotificationService::notifyMessage);
    connect(m_notifications, &LocalNotificationService::conversationRequested, m_msgs,
            [this](const QString &groupId, const QString &title) {
                // Started without waiting: a second click runs interleaved and the last one to
                // finish decides which conversation is open.
                m_msgs->openConversation(groupId, title);
            });
}

QCoro::Task<void> AppModels::initializeApp()
{
    try {
        const std::optional<QString> token = co_await m_storage->getItem(StorageService::TokenKey);
        if (token.value_or(QString()).isEmpty()) {
            qCInfo(lcCore).noquote() << "检测到没有Token";
            if (m_navigator->currentPath() != QLatin1String("/login"))
                m_navigator->replace(QStringLiteral("/login"));
            co_return;
        }
        // A server that cannot be reached yet is asked again, less and less often, so that a
        // start without network still connects once the network is there.
        int delayMs = UserInfoRetryFirstMs;
        for (;;) {
            const UserInfoModel::LoadResult loaded = co_await m_userInfo->getUserInfo();
            if (loaded == UserInfoModel::LoadResult::Loaded)
                break;
            if (loaded == UserInfoModel::LoadResult::Refused || m_navigator->currentPath() == QLatin1String("/login"))
                co_return; // refused, or the session ended: nothing to connect
            qCWarning(lcCore).noquote()
                << QStringLiteral("⚠️ 用户信息加载失败，%1 秒后重试").arg(delayMs / 1000);
            co_await chat::ClockDelay::wait(delayMs);
            delayMs = std::min(delayMs * 2, UserInfoRetryLastMs);
        }
        // The real-time connection, the calling kit and the conversation catch-up.
        QCoro::Task<void> chain = m_steps->run(false);
        co_await chain;
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ _initializeApp 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

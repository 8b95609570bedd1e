#include "app/GlobalModels.h"

#include "account/GeTuiModel.h"
#include "account/LoginPageModel.h"
#include "account/RegisterPageModel.h"
#include "account/UserInfoModel.h"
#include "calls/CallingModel.h"
#include "chat/ChatPageModel.h"
#include "chat/ChatWiring.h"
#include "chat/MsgPageModel.h"
#include "core/LoadingOverlayState.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/ServiceLocator.h"
#include "core/SessionSteps.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"
#include "core/WindowUtils.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/CameraHelper.h"
#include "net/FilePickerHelper.h"
#include "net/StorageService.h"
#include "realtime/PushHandler.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

namespace quorix {

namespace {

// Once the user is loaded, first the real-time connection: awaited at start-up; after a sign-in
// it connects while the next steps run.
QCoro::Task<void> connectStep(WebSocketManager *socket, bool signIn)
{
    QCoro::Task<void> connecting = socket->connect();
    if (!signIn)
        co_await connecting;
}

// Last, the catch-up with the server's unread messages — awaited after a sign-in, started
// without waiting at start-up, which also starts counting the pending friend requests.
QCoro::Task<void> catchUpStep(chat::MsgPageModel *msgs, HomePageModel *home, bool signIn)
{
    QCoro::Task<void> catchUp = msgs->getMyChatGroupList();
    if (signIn) {
        co_await catchUp;
        co_return;
    }
    home->fetchBadgeCounts();
}

} // namespace

void initGlobalModels(ModelRegistry &registry, std::unique_ptr<StorageService> storage, const QUrl &apiBase)
{
    // Services the models reach through the registry.
    auto *navigator = registry.registerPermanent(new Navigator);
    registry.setNavigator(navigator);
    auto *toast = registry.registerPermanent(new ToastService(nullptr));
    auto *overlay = registry.registerPermanent(new LoadingOverlayState(nullptr));
    auto *window = registry.registerPermanent(new WindowUtils(nullptr));
    registry.registerPermanent(new TimeFormat(nullptr));
    auto *settings = registry.registerPermanent(storage.release());
    auto *api = registry.registerPermanent(new ApiService(settings, toast, navigator));
    api->setBaseUrl(apiBase);
    auto *files = registry.registerPermanent(new FilePickerHelper(settings, toast, overlay));
    files->setBaseUrl(api->baseUrl());

    // The model table. Types whose subsystems are not in this build are not registered yet.
    registry.registerPermanent(new UserInfoModel);
    auto *home = registry.registerPermanent(new HomePageModel(window));
    registry.registerPermanent(new MainLayoutPageModel(window, home));
    registry.registerLazy<RegisterPageModel>([] { return new RegisterPageModel; });
    registry.registerLazy<LoginPageModel>([] { return new LoginPageModel; });
    registry.registerLazy<CameraHelper>([] { return new CameraHelper; });
    registry.registerLazy<GeTuiModel>([] { return new GeTuiModel; });
}

void initChatModels(ModelRegistry &registry, store::LocalStoreManager *cache, const QUrl &wsUrl)
{
    auto *userInfo = registry.get<UserInfoModel>();
    const SessionUserSource sessionUser = [userInfo]() -> std::optional<SessionUser> {
        const auto user = userInfo->user();
        if (!user)
            return std::nullopt;
        return SessionUser{user->id, user->userName, user->realName, user->avatar, user->mobile};
    };
    auto *socket = registry.registerPermanent(
        new WebSocketManager(wsUrl, registry.get<StorageService>(), sessionUser));
    auto *push = registry.registerPermanent(new PushHandler(cache, sessionUser));
    auto *msgs = registry.registerPermanent(
        new chat::MsgPageModel(registry.get<ApiService>(), cache, registry.get<ToastService>(), sessionUser));
    auto *chatModel = registry.registerPermanent(new chat::ChatPageModel(
        registry.get<ApiService>(), socket, cache, registry.get<ToastService>(), registry.get<LoadingOverlayState>(),
        registry.get<FilePickerHelper>(), sessionUser));
    auto *layout = registry.get<MainLayoutPageModel>();
    auto *home = registry.get<HomePageModel>();
    chat::ChatWiring::wire(*registry.get<ApiService>(), *socket, *push, *cache, *msgs, *chatModel,
                           [layout] { return layout->menuKey(); });
    auto &msgHooks = msgs->hooks();
    msgHooks.setMenuKey = [layout](const QString &key) { layout->updateMenuKey(key); };
    msgHooks.setChatTitle = [layout](const QString &title) { layout->updateChatTitle(title); };
    msgHooks.updateMessageBadge = [home](int count) { home->updateMessageBadge(count); };

    auto *steps = registry.registerPermanent(new SessionSteps);
    steps->add([socket](bool signIn) { return connectStep(socket, signIn); });
    // The calling kit's sign-in (when the program has a calling model), then the catch-up.
    if (auto *calling = registry.peek<CallingModel>()) {
        steps->add([calling](bool) { return calling->callingLogin(); });
        // The kit must not stay signed in as a user whose session the server ended: the next
        // sign-in may be someone else's, and callingLogin does nothing while signed in.
        QObject::connect(registry.get<ApiService>(), &ApiService::sessionExpired, calling,
                         [calling] { calling->callingLogout(); });
    }
    steps->add([msgs, home](bool signIn) { return catchUpStep(msgs, home, signIn); });
}

void setupLocator(ModelRegistry &registry)
{
    auto &locator = ServiceLocator::instance();
    locator.clear();
    ModelRegistry *r = &registry;
    locator.registerLazySingleton<ApiService>([r] { return r->get<ApiService>(); });
    locator.registerLazySingleton<StorageService>([r] { return r->get<StorageService>(); });
}

QCoro::Task<void> initializeApp(ModelRegistry &registry)
{
    ModelRegistry *r = &registry;
    try {
        const std::optional<QString> token = co_await r->get<StorageService>()->getItem(StorageService::TokenKey);
        auto *navigator = r->get<Navigator>();
        if (token.value_or(QString()).isEmpty()) {
            qCInfo(lcCore).noquote() << "检测到没有Token";
            if (navigator->currentPath() != QLatin1String("/login"))
                navigator->replace(QStringLiteral("/login"));
            co_return;
        }
        co_await r->get<UserInfoModel>()->getUserInfo();
        // The real-time connection and the conversation catch-up; the calling kit and the
        // contacts follow here as their subsystems arrive.
        if (auto *steps = r->peek<SessionSteps>()) {
            QCoro::Task<void> chain = steps->run(false);
            co_await chain;
        }
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ _initializeApp 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

#include "app/AppModels.h"

#include "account/AccountPages.h"
#include "account/AccountSetPageModel.h"
#include "account/GeTuiModel.h"
#include "account/LocalSetPageModel.h"
#include "account/LoginPageModel.h"
#include "account/NoticeDetailsPageModel.h"
#include "account/PersonalInfoPageModel.h"
#include "account/ProfilePageModel.h"
#include "account/RegisterPageModel.h"
#include "account/SetLoginPWDPageModel.h"
#include "account/SystemNoticePageModel.h"
#include "account/UserInfoModel.h"
#include "calls/CallDevices.h"
#include "calls/CallScreenModel.h"
#include "calls/CallingModel.h"
#include "calls/UnavailableCallingKit.h"
#include "chat/ChatPageModel.h"
#include "chat/ChatSetPageModel.h"
#include "chat/ClockDelay.h"
#include "chat/ClosedGroups.h"
#include "chat/ConversationListModel.h"
#include "chat/DraftStore.h"
#include "chat/MessageSearchModel.h"
#include "chat/MsgPageModel.h"
#include "chat/Outbox.h"
#include "contacts/ApplyFriendPageModel.h"
#include "contacts/ContactRules.h"
#include "contacts/ContactsPageModel.h"
#include "contacts/CreateGroupPageModel.h"
#include "contacts/FriendInfoPageModel.h"
#include "contacts/FriendSetPageModel.h"
#include "contacts/GroupListPageModel.h"
#include "contacts/ImproveGroupInfoPageModel.h"
#include "contacts/NewFriendPageModel.h"
#include "contacts/OperateGroupMemberPageModel.h"
#include "contacts/SearchFriendPageModel.h"
#include "core/CallPresence.h"
#include "core/ChatFocus.h"
#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/Log.h"
#include "core/Navigator.h"
#include "core/NotificationBanner.h"
#include "core/SessionSteps.h"
#include "core/TimeFormat.h"
#include "core/ToastService.h"
#include "core/WindowUtils.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "moments/MomentItemModel.h"
#include "moments/MomentListPageModel.h"
#include "moments/MomentsPageModel.h"
#include "net/ApiService.h"
#include "net/CameraHelper.h"
#include "net/CertificatePrompt.h"
#include "net/FilePickerHelper.h"
#include "net/PictureStore.h"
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
    buildContacts();
    buildGroups();
    connectModels();
    connectSessionEnd();
    connectContacts();
    connectGroups();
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
    m_banner = m_registry.registerPermanent(new NotificationBanner(nullptr));
    m_registry.registerPermanent(new TimeFormat(nullptr));
    m_storage = m_registry.registerPermanent(platform.storage.release());
    m_api = m_registry.registerPermanent(new ApiService(m_storage, m_toast));
    m_api->setBaseUrl(platform.apiBase);
    m_api->setRequestTimeout(platform.requestTimeoutMs);
    m_files = m_registry.registerPermanent(new FilePickerHelper(m_storage, m_toast));
    m_files->setBaseUrl(m_api->baseUrl());
    m_files->setRequestTimeout(platform.requestTimeoutMs);
    m_certificates = m_registry.registerPermanent(new CertificatePrompt(nullptr));
    m_certificates->setConfigFile(platform.configFile);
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
    // What the user cleared is remembered in the settings, beside the drafts.
    m_cache->setMarkStorage([storage](const QString &key) { return storage->setting(key); },
                            [storage](const QString &key, const QString &value) {
                                [](StorageService *storage, QString key, QString value) -> QCoro::Task<void> {
                                    try {
                                        co_await storage->setItem(key, value);
                                    } catch (const std::exception &e) {
                                        qCWarning(lcCore).noquote()
                                            << "❌ 保存清空记录出错 " + QString::fromUtf8(e.what());
                                    }
                                }(storage, key, value);
                            });
    for (const QString &box : platform.damagedBoxes)
        m_cache->noteDamaged(box);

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
    m_drafts = m_registry.registerPermanent(new chat::DraftStore(m_storage, m_currentUser));
    m_closedGroups = m_registry.registerPermanent(new chat::ClosedGroups(m_storage, m_currentUser));
    m_chat = m_registry.registerPermanent(new chat::ChatPageModel(m_api, m_socket, m_cache, m_toast, m_overlay, m_files,
                                                                  m_currentUser, m_drafts, m_closedGroups));
    buildOutbox();
    m_msgs =
        m_registry.registerPermanent(new chat::MsgPageModel(m_api, m_cache, m_toast, m_currentUser, m_focus, m_chat));
    m_chatSet = m_registry.registerPermanent(
        new chat::ChatSetPageModel(m_api, m_cache, m_toast, m_overlay, m_files, m_currentUser, m_chat));
    m_globalSearch = m_registry.registerPermanent(new chat::GlobalSearchModel(m_cache));
    m_chatSearch = m_registry.registerPermanent(new chat::ChatSearchModel(m_cache));

    // Calls: without an installed kit, one whose sign-in fails, which only leaves the program
    // without calls (docs/calling-kit.md tells how a kit plugs in).
    CallingKit *kit = platform.callingKit ? platform.callingKit : new UnavailableCallingKit;
    m_calling = m_registry.registerPermanent(new CallingModel(kit, m_cache, m_userInfo));
    m_callPresence = m_registry.registerPermanent(new CallPresence(nullptr));
    if (kit) {
        const auto begins = [this](const QString &callId) { m_callPresence->begin(callId); };
        const auto ends = [this](const QString &callId) { m_callPresence->end(callId); };
        connect(kit, &CallingKit::incomingCall, m_callPresence, begins);
        connect(kit, &CallingKit::callPlaced, m_callPresence, begins);
        connect(kit, &CallingKit::callBegan, m_callPresence, begins);
        connect(kit, &CallingKit::callCancelled, m_callPresence, ends);
        connect(kit, &CallingKit::callEnded, m_callPresence, ends);
        connect(kit, &CallingKit::userRejected, m_callPresence, ends);
        connect(kit, &CallingKit::userNoResponse, m_callPresence, ends);
        connect(kit, &CallingKit::userLineBusy, m_callPresence, ends);
    }
    m_calling->setChatChannel(m_socket, &m_chat->sender()->idGenerator());
    kit->setParent(m_calling);
    m_ringer = std::move(platform.callRinger);
    m_callScreen = m_registry.registerPermanent(new CallScreenModel(kit, m_calling, m_cache));
    m_callScreen->setRinger(m_ringer.get());
    m_deviceSource = std::move(platform.callDevices);
    auto *devices = m_registry.registerPermanent(new CallDevices(m_deviceSource.get(), m_storage));
    // The profile's settings are open by now; the choices are the profile's.
    devices->load();

    // Profile and account settings, and the system notices.
    m_profile = m_registry.registerPermanent(new ProfilePageModel(m_api, m_toast));
    m_personalInfo =
        m_registry.registerPermanent(new PersonalInfoPageModel(m_api, m_toast, m_overlay, m_files, m_userInfo));
    m_password = m_registry.registerPermanent(new SetLoginPWDPageModel(m_api, m_toast));
    m_accountSet = m_registry.registerPermanent(new AccountSetPageModel(m_api, m_toast, m_userInfo, m_cache));
    m_pictures = platform.pictures;
    m_localSet = m_registry.registerPermanent(new LocalSetPageModel(m_cache, platform.pictures, m_toast));
    m_noticeDetails = m_registry.registerPermanent(new NoticeDetailsPageModel(m_api, m_toast));
    m_notices = m_registry.registerPermanent(new SystemNoticePageModel(m_cache, m_focus, m_overlay, m_noticeDetails));
    buildMoments();
}

void AppModels::buildOutbox()
{
    // What the user sends is kept until the server's echo (pushed, or read back with the
    // history) names it; a refusal the server gives ends it too.
    m_outbox = m_registry.registerPermanent(new chat::Outbox(m_storage, m_currentUser, m_socket, m_files));
    m_chat->sender()->setOutbox(m_outbox);
    connect(m_push, &PushHandler::ownMessageEchoed, m_outbox, &chat::Outbox::confirm);
    connect(m_push, &PushHandler::ownMessageRefused, m_outbox, &chat::Outbox::refuse);
    connect(m_cache, &store::LocalStoreManager::messageAdded, m_outbox,
            [this](const store::Shared<store::ChatMsgModel> &msg) {
                if (msg && m_currentUser->isSet() && msg->sendMsgUserId == m_currentUser->id())
                    m_outbox->confirm(msg->msgId);
            });
}

void AppModels::buildMoments()
{
    // The feed of the moments panel, one user's moments (kept in the cache for the feed) and
    // the actions of a moment entry.
    m_moments = m_registry.registerPermanent(new moments::MomentsPageModel(m_api, m_cache, m_toast, m_currentUser));
    m_userMoments =
        m_registry.registerPermanent(new moments::MomentListPageModel(m_api, m_cache, m_toast, m_currentUser));
    m_momentActions =
        m_registry.registerPermanent(new moments::MomentItemModel(m_api, m_cache, m_toast, m_currentUser, m_moments));
}

void AppModels::connectMoments()
{
    // The feeds follow the cache themselves (likes and comments, also those pushed by the
    // server). A session that ends takes its feeds along: nothing of the previous user stays
    // on screen or on its way.
    connect(m_currentUser, &CurrentUser::changed, m_moments, [this, shownFor = qint64(0)]() mutable {
        const qint64 now = m_currentUser->isSet() ? m_currentUser->id() : 0;
        if (now == shownFor)
            return; // the same user's record reloaded
        if (shownFor != 0) {
            m_moments->reset();
            m_userMoments->reset();
        }
        shownFor = now;
    });
    connect(this, &AppModels::sessionEnded, m_moments, [this] {
        m_moments->reset();
        m_userMoments->reset();
    });

    // A friend found by the search: their moments are loaded into the cache, where the feed
    // finds them.
    connect(m_searchFriend, &contacts::SearchFriendPageModel::friendFound, m_userMoments,
            [this](const QString &avatar, const QString &userName, qint64 userId) {
                m_userMoments->init(avatar, userName, userId);
                m_userMoments->initMomentList();
            });
    // A moment author's avatar opens that contact's profile, as a dialog over the panel.
    connect(m_momentActions, &moments::MomentItemModel::friendProfileRequested, m_friendInfo,
            &contacts::FriendInfoPageModel::showProfileDialog);
}

void AppModels::connectModels()
{
    // Frames from the server go to the push handling; the cache tells the lists what changed.
    connect(m_socket, &WebSocketManager::frameReceived, m_push, &PushHandler::handleFrame);
    // While the connection is open, what it brings keeps the list current.
    connect(m_socket, &WebSocketManager::frameReceived, m_msgs, [this] { m_msgs->markSynced(); });
    connect(m_socket, &WebSocketManager::connectionChanged, m_msgs, [this] { m_msgs->setOnline(m_socket->isOpen()); });
    // What is typed and not sent shows in the conversation list.
    chat::ConversationListModel *list = m_msgs->conversations();
    list->setDrafts(m_drafts->drafts());
    connect(m_drafts, &chat::DraftStore::draftChanged, list, &chat::ConversationListModel::setDraft);
    connect(m_drafts, &chat::DraftStore::draftsReset, list, [this, list] { list->setDrafts(m_drafts->drafts()); });
    connect(m_push, &PushHandler::groupStatusChanged, m_chat, &chat::ChatPageModel::applyGroupStatus);
    connect(m_push, &PushHandler::groupMembersChanged, m_chat, &chat::ChatPageModel::reloadGroup);
    // Removed from a group or the group dismissed: its chat turns read-only.
    connect(m_push, &PushHandler::groupClosed, m_closedGroups, &chat::ClosedGroups::close);
    // The chat settings: a group renamed shows its name in the chat's title at once; a group left
    // or dismissed closes its chat and leaves the conversation list.
    // An open group's title follows its information as it is read again (renamed, members
    // added or removed, here or by someone else): the name and the number of members.
    connect(m_chat, &chat::ChatPageModel::currentChatChanged, m_layout, [this] {
        if (m_chat->isGroup() && !m_chat->showsNotices() && !m_layout->chatTitle().isEmpty())
            m_layout->updateChatTitle(m_chat->groupName() + QStringLiteral("(%1)").arg(m_chat->memberCounts()));
    });
    connect(m_chatSet, &chat::ChatSetPageModel::conversationLeft, m_msgs, [this](const QString &groupId) {
        m_msgs->closeConversation(groupId);
        m_msgs->updateMsgList();
    });
    // However a conversation leaves the cache (a group left or dismissed, a friend deleted, the
    // history of every chat cleared), the chat showing it closes.
    connect(m_cache, &store::LocalStoreManager::conversationRemoved, m_msgs, &chat::MsgPageModel::closeConversation);
    connect(m_cache, &store::LocalStoreManager::conversationsReset, m_msgs, [this] {
        const QString open = m_chat->chatGroupId();
        if (m_chat->currentChat() && !m_chat->showsNotices() && !m_cache->getMessage(open))
            m_msgs->closeConversation(open);
    });
    // What was pushed while the connection was down is fetched once it is back.
    connect(m_socket, &WebSocketManager::reconnected, m_msgs, [this] { m_msgs->getMyChatGroupList(); });

    // Part of the cache was found damaged when it opened: told once, with what came back from
    // the copy of the damaged file.
    connect(m_cache, &store::LocalStoreManager::cacheDamaged, m_toast, [this] {
        const S &texts = LocalizationHelper::texts();
        const qsizetype recovered = m_cache->recoveredEntries();
        m_toast->showToast(recovered > 0 ? texts.cacheDamagedRecovered(qlonglong(recovered)) : texts.cacheDamaged(),
                           ToastService::Error);
    });

    // A message the disk refused stays in memory and on screen and is written once the disk
    // takes it again: told once per refusal, in the system's words unless the disk is full.
    m_cache->setRetrySchedule([](int ms, QObject *context, std::function<void()> fn) {
        Clock::instance()->callAfter(ms, context, std::move(fn));
    });
    connect(m_cache, &store::LocalStoreManager::writeFailed, m_toast, [this](const QString &error, bool outOfSpace) {
        const S &texts = LocalizationHelper::texts();
        m_toast->showToast(outOfSpace ? texts.cacheDiskFull() : texts.cacheWriteFailed(error), ToastService::Error);
    });

    // A server certificate the system does not trust: the user may trust that one.
    connect(m_api, &ApiService::certificateRefused, m_certificates, &CertificatePrompt::refused);

    // The rest of the cache could not be opened: told once (what needs it fails with the error).
    connect(m_cache, &store::LocalStoreManager::openFailed, m_toast,
            [this] { m_toast->showToast(LocalizationHelper::texts().cacheOpenFailed(), ToastService::Error); });

    // The menu badge follows the conversation list's unread total.
    connect(m_msgs, &chat::MsgPageModel::unreadTotalChanged, m_home,
            [this] { m_home->updateMessageBadge(m_msgs->unreadTotal()); });

    // Opening a conversation shows the chat pane (or the notices) under its title.
    connect(m_msgs, &chat::MsgPageModel::conversationShown, m_layout,
            [this](bool notices, const QString &title, bool reveal) {
                if (reveal)
                    m_layout->updateMenuKey(notices ? MainLayoutPageModel::MenuNotice : MainLayoutPageModel::MenuMsg);
                m_layout->updateChatTitle(title);
            });
    connect(m_msgs, &chat::MsgPageModel::conversationClosed, m_layout,
            [this] { m_layout->updateChatTitle(QString()); });

    // What the user is looking at decides how arriving messages and notices are taken.
    connect(m_layout, &MainLayoutPageModel::menuKeyChanged, m_focus, [this] { followFocus(); });
    connect(m_chat, &chat::ChatPageModel::chatGroupIdChanged, m_focus, [this] { followFocus(); });
    followFocus();
    connectMoments();

    // A stored notice shows at once while the notice pane is open.
    connect(m_cache, &store::LocalStoreManager::noticeSaved, m_notices, &SystemNoticePageModel::addNoticeItem);
    connectSearch();
}

void AppModels::connectSearch()
{
    // The conversation list's search field also searches the messages of every conversation;
    // the chat's search bar those of the open one.
    connect(m_msgs, &chat::MsgPageModel::searchTextChanged, m_globalSearch,
            [this] { m_globalSearch->search(m_msgs->searchText()); });
    connect(m_chat, &chat::ChatPageModel::chatGroupIdChanged, m_chatSearch,
            [this] { m_chatSearch->setGroupId(m_chat->chatGroupId()); });
    // A chosen hit opens its conversation when needed and shows the message there.
    connect(m_globalSearch, &chat::MessageSearchModel::hitActivated, m_msgs,
            [this](const QString &groupId, const QString &msgKey) { m_msgs->openMessage(groupId, msgKey); });
    connect(m_chatSearch, &chat::MessageSearchModel::hitActivated, m_chat,
            [this](const QString &, const QString &msgKey) { m_chat->showMessage(msgKey); });
    // Deleted messages leave the hits; nothing of an ended session stays.
    connect(m_cache, &store::LocalStoreManager::messagesRemoved, m_globalSearch, &chat::MessageSearchModel::refresh);
    connect(m_cache, &store::LocalStoreManager::messagesRemoved, m_chatSearch, &chat::MessageSearchModel::refresh);
    connect(this, &AppModels::sessionEnded, m_globalSearch, &chat::MessageSearchModel::clear);
    connect(this, &AppModels::sessionEnded, m_chatSearch, &chat::MessageSearchModel::clear);
}

void AppModels::connectSessionEnd()
{
    // Every way a session ends comes here.
    connect(m_api, &ApiService::sessionExpired, this, &AppModels::endSession);
    connect(m_profile, &ProfilePageModel::signedOut, this, &AppModels::endSession);
    connect(m_password, &SetLoginPWDPageModel::passwordChanged, this, &AppModels::endSession);
    connect(m_accountSet, &AccountSetPageModel::accountCancelled, this, [this](qint64 userId) {
        endSession();
        forgetUser(userId);
    });

    // What held the ended session's user: nothing of it is shown to the next one.
    connect(this, &AppModels::sessionEnded, m_chat, &chat::ChatPageModel::closeChat);
    connect(this, &AppModels::sessionEnded, m_chatSet, &chat::ChatSetPageModel::reset);
    connect(this, &AppModels::sessionEnded, m_msgs, &chat::MsgPageModel::resetSession);
    connect(this, &AppModels::sessionEnded, m_layout, &MainLayoutPageModel::resetSession);
    connect(this, &AppModels::sessionEnded, m_home, [this] {
        m_home->updateMessageBadge(0);
        m_home->updateContactsBadge(0);
    });
    connect(this, &AppModels::sessionEnded, m_notices, &SystemNoticePageModel::resetSession);
    connect(this, &AppModels::sessionEnded, m_noticeDetails, &NoticeDetailsPageModel::resetSession);
    connect(this, &AppModels::sessionEnded, m_personalInfo, &PersonalInfoPageModel::resetSession);
    connect(this, &AppModels::sessionEnded, m_password, &SetLoginPWDPageModel::resetSession);
    connect(this, &AppModels::sessionEnded, m_overlay, &LoadingOverlayState::hide);
}

void AppModels::endSession()
{
    qCInfo(lcCore).noquote() << "🔴 会话结束";
    // From here on a reply to a request of this session is dropped unread.
    m_api->endSession();
    m_socket->disconnect();
    // The next sign-in may be someone else's: the kit must not stay signed in as this user
    // (and callingLogin does nothing while signed in).
    m_calling->callingLogout();
    m_callPresence->clear();
    // Its notifications go, and a click on one still shown opens nothing.
    if (m_notifications)
        m_notifications->endSession();
    // The user record goes before the settings' user id: the cache reads nothing more of
    // this user once the models below have let go.
    m_userInfo->setUser(std::nullopt);
    emit sessionEnded();
    // Forgotten: the user id (at once) and the token in the credential store (not waited for).
    [](StorageService *storage) -> QCoro::Task<void> {
        try {
            co_await storage->removeItem(StorageService::UserIdKey);
            co_await storage->removeItem(StorageService::TokenKey);
        } catch (const std::exception &e) {
            qCWarning(lcCore).noquote() << "❌ removeItem 出错 " + QString::fromUtf8(e.what());
        }
    }(m_storage);
    // The pages of the ended session are freed, not kept under the sign-in screen.
    if (m_navigator->currentPath() != QLatin1String("/login") || m_navigator->depth() != 1)
        m_navigator->resetTo(QStringLiteral("/login"));
}

void AppModels::forgetUser(qint64 userId)
{
    // After the session's end: what closes with it (a draft, the outbox) is written first and
    // goes here too. Purged, so the bytes leave the settings file.
    const QStringList keys{chat::DraftStore::keyFor(userId), chat::ClosedGroups::keyFor(userId),
                           chat::Outbox::keyFor(userId),     store::ClearMarks::keyFor(userId),
                           StorageService::UserIdKey,        WindowGeometryKey};
    for (const QString &key : keys) {
        try {
            m_storage->purgeSetting(key);
        } catch (const std::exception &e) {
            qCWarning(lcCore).noquote() << "❌ 清除设置 " + key + " 出错 " + QString::fromUtf8(e.what());
        }
    }
    // The pictures cannot tell whose they are: they go once no other account's data remains.
    try {
        if (m_pictures && !m_cache->holdsAnyRecord())
            m_pictures->clear();
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ 清除图片缓存出错 " + QString::fromUtf8(e.what());
    }
}

void AppModels::followFocus()
{
    const bool messages = m_layout->menuKey() == MainLayoutPageModel::MenuMsg;
    const bool notices = m_layout->menuKey() == MainLayoutPageModel::MenuNotice;
    m_focus->update(messages, notices, m_chat->showsNotices() ? QString() : m_chat->chatGroupId());
    // A chat opened behind another menu (a friend request accepted) is read once it is seen.
    const QString open = m_focus->openGroupId();
    if (!m_focus->isViewing(open))
        return;
    try {
        const auto row = m_cache->getMessage(open);
        if (row && row->unReadNum != QLatin1String("0"))
            m_cache->updateUnReadNum(open);
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ updateUnReadNum 出错 " + QString::fromUtf8(e.what());
    }
}

void AppModels::addSessionSteps()
{
    WebSocketManager *socket = m_socket;
    CallingModel *calling = m_calling;
    chat::MsgPageModel *msgs = m_msgs;
    HomePageModel *home = m_home;
    m_steps->add([socket](bool signIn) { return connectStep(socket, signIn); });
    m_steps->add([calling](bool) { return calling->callingLogin(); });
    // The directory, awaited. After a sign-in the friend-request count starts here as well, so
    // the contacts badge is right from the first view, as after a start with a stored session.
    contacts::ContactsPageModel *contacts = m_contacts;
    m_steps->add([contacts, home](bool signIn) {
        if (signIn)
            home->fetchBadgeCounts();
        return contacts->initContacts();
    });
    m_steps->add([msgs, home](bool signIn) { return catchUpStep(msgs, home, signIn); });
}

void AppModels::buildContacts()
{
    m_contacts = m_registry.registerPermanent(new contacts::ContactsPageModel(m_api, m_cache, m_toast, m_currentUser));
    m_searchFriend =
        m_registry.registerPermanent(new contacts::SearchFriendPageModel(m_api, m_cache, m_toast, m_currentUser));
    m_applyFriend = m_registry.registerPermanent(new contacts::ApplyFriendPageModel(m_api, m_toast, m_currentUser));
    m_newFriend = m_registry.registerPermanent(
        new contacts::NewFriendPageModel(m_api, m_toast, m_currentUser, m_chat, m_contacts->friendApplyList()));
    m_friendInfo = m_registry.registerPermanent(
        new contacts::FriendInfoPageModel(m_cache, m_chat, m_searchFriend, m_applyFriend, m_currentUser));
    m_friendSet = m_registry.registerPermanent(
        new contacts::FriendSetPageModel(m_api, m_cache, m_toast, m_overlay, m_friendInfo, m_contacts));
    m_operateMembers = m_registry.registerPermanent(
        new contacts::OperateGroupMemberPageModel(m_api, m_toast, m_overlay, m_currentUser, m_chat));
}

void AppModels::connectContacts()
{
    using contacts::ContactsPageModel;
    // Friend requests or friendships changed on the server: the requests (with the badge) and
    // the directory are read again.
    connect(m_push, &PushHandler::friendRelationChanged, m_contacts, [this] {
        m_contacts->checkFriendApply();
        m_contacts->getMyFriendList();
    });
    connect(m_home, &HomePageModel::badgeCountsRequested, m_contacts, [this] { m_contacts->checkFriendApply(); });
    connect(m_contacts, &ContactsPageModel::badgeCounted, m_home, &HomePageModel::updateContactsBadge);

    // A profile in the contacts pane: chosen in the directory, or found by the search dialog.
    auto showProfile = [this](const QString &mobile) {
        m_layout->updateSearchFriends(true);
        m_layout->updateCurrentFriendMobile(mobile);
    };
    connect(m_contacts, &ContactsPageModel::friendInfoRequested, m_friendInfo, [this, showProfile](const QString &m) {
        m_friendInfo->initFriendInfo(m);
        showProfile(m);
    });
    connect(m_searchFriend, &contacts::SearchFriendPageModel::userStored, m_friendInfo,
            &contacts::FriendInfoPageModel::updateFriendInfo);
    connect(m_searchFriend, &contacts::SearchFriendPageModel::userOpened, m_layout, showProfile);
    // A profile from a chat opens as a dialog; so does the request form of its "440" line.
    connect(m_chat, &chat::ChatPageModel::friendProfileRequested, m_friendInfo,
            &contacts::FriendInfoPageModel::showProfileDialog);
    connect(m_chat, &chat::ChatPageModel::friendApplyRequested, m_friendInfo,
            [this](qint64 userId) { m_friendInfo->applyFromChat(userId); });
    // The chat with a friend opened from the profile, and the chat with a friend just accepted
    // (opened behind the menu shown: it is the chat the messages menu shows next).
    connect(m_friendInfo, &contacts::FriendInfoPageModel::chatRequested, m_msgs,
            [this](const QString &groupId, const QString &title) { m_msgs->openConversation(groupId, title); });
    connect(m_newFriend, &contacts::NewFriendPageModel::chatCreated, m_msgs,
            [this](const QString &groupId, const QString &title) { m_msgs->openConversation(groupId, title, false); });
    connect(m_friendSet, &contacts::FriendSetPageModel::friendDeleted, m_layout,
            [this] { m_layout->updateSearchFriends(false); });
    // An open one-to-one chat is titled with the friend's name as the user knows them: a remark
    // set (here or on another device) shows at once, in the title and the chat's row.
    connect(m_cache, &store::LocalStoreManager::contactsChanged, m_layout, [this] {
        if (m_chat->isGroup() || m_chat->showsNotices() || m_layout->chatTitle().isEmpty() || !m_chat->friendUserId())
            return;
        const auto contact = m_cache->getContactsInfoId(*m_chat->friendUserId());
        if (!contact || !contact->isFriend)
            return;
        const QString name = contacts::displayName(*contact);
        if (name.isEmpty() || name == m_layout->chatTitle())
            return;
        m_layout->updateChatTitle(name);
        if (const auto row = m_cache->getMessage(m_chat->chatGroupId()); row && row->groupName != name) {
            store::MsgListModel renamed = *row;
            renamed.groupName = name;
            m_cache->updateMsg(renamed);
        }
    });

    connect(m_applyFriend, &contacts::ApplyFriendPageModel::sent, m_contacts,
            [this] { m_contacts->checkFriendApply(); });
    connect(m_newFriend, &contacts::NewFriendPageModel::applyHandled, m_contacts, [this](bool accepted) {
        m_contacts->checkFriendApply();
        if (accepted)
            m_contacts->getMyFriendList();
    });

    connect(this, &AppModels::sessionEnded, this, &AppModels::resetContacts);
}

void AppModels::buildGroups()
{
    // The group list of the contacts pane and the two steps that create a group.
    m_groupList = m_registry.registerPermanent(new contacts::GroupListPageModel(m_cache));
    m_createGroup = m_registry.registerPermanent(new contacts::CreateGroupPageModel(m_contacts->contacts()));
    m_improveGroupInfo = m_registry.registerPermanent(new contacts::ImproveGroupInfoPageModel(
        m_api, m_socket, m_toast, m_overlay, m_files, m_currentUser, m_createGroup));
}

void AppModels::connectGroups()
{
    // A group chosen in the list, or just created, opens in the main window as a conversation
    // of the list does; a new group is read into the conversation list first.
    connect(m_groupList, &contacts::GroupListPageModel::groupChatRequested, m_msgs,
            [this](const QString &groupId, const QString &title) { m_msgs->openConversation(groupId, title); });
    connect(m_improveGroupInfo, &contacts::ImproveGroupInfoPageModel::groupCreated, m_msgs,
            [this](const QString &groupId, const QString &title) {
                m_msgs->updateMsgList();
                m_msgs->openConversation(groupId, title);
            });
    connect(this, &AppModels::sessionEnded, m_groupList, &contacts::GroupListPageModel::reset);
    connect(this, &AppModels::sessionEnded, m_createGroup, &contacts::CreateGroupPageModel::reset);
    connect(this, &AppModels::sessionEnded, m_improveGroupInfo, &contacts::ImproveGroupInfoPageModel::reset);
}

void AppModels::resetContacts()
{
    m_contacts->reset();
    m_searchFriend->reset();
    m_applyFriend->reset();
    m_friendInfo->reset();
    m_friendSet->reset();
    m_operateMembers->reset();
    m_home->updateContactsBadge(0);
    m_layout->updateSearchFriends(false);
    m_layout->updateCurrentFriendMobile(QString());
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
                // Started without waiting: the opening changes everything before its first wait,
                // so the last click decides which conversation is open.
                m_msgs->openConversation(groupId, title);
                // A click on a notification of a hidden window would otherwise seem to do nothing.
                m_window->showAndFocus();
            });
    connect(m_notifications, &LocalNotificationService::markReadRequested, m_msgs, &chat::MsgPageModel::markRead);
    connect(m_notifications, &LocalNotificationService::replyRequested, m_chat,
            [this](const QString &groupId, const QString &text) { m_chat->sender()->sendTextTo(groupId, text); });
    // Calls: one ringing out of sight is told with "接听" / "拒绝", taken back when it stops
    // ringing; one that rang unanswered is told like a message.
    connect(m_callScreen, &CallScreenModel::ringingUnseen, m_notifications,
            &LocalNotificationService::notifyIncomingCall);
    connect(m_callScreen, &CallScreenModel::ringingEnded, m_notifications, &LocalNotificationService::withdrawCall);
    connect(m_callScreen, &CallScreenModel::missedCall, m_notifications, &LocalNotificationService::notifyMissedCall);
    connect(m_notifications, &LocalNotificationService::callAnswerRequested, m_callScreen,
            &CallScreenModel::acceptCall);
    connect(m_notifications, &LocalNotificationService::callRejectRequested, m_callScreen,
            &CallScreenModel::rejectCall);
    connect(m_notifications, &LocalNotificationService::callWindowRequested, m_callScreen,
            [this] { m_callScreen->showWindow(); });
}

QCoro::Task<void> AppModels::initializeApp()
{
    const quint64 session = m_api->session();
    try {
        const std::optional<QString> token = co_await m_storage->getItem(StorageService::TokenKey);
        if (token.value_or(QString()).isEmpty()) {
            qCInfo(lcCore).noquote() << "检测到没有Token";
            if (m_navigator->currentPath() != QLatin1String("/login"))
                m_navigator->replace(QStringLiteral("/login"));
            co_return;
        }
        // A server that cannot be reached yet, or that answers with an error or a record that
        // cannot be read (one restarting, a proxy in front of it), is asked again, less and less
        // often, so that the session comes up once the server does. Only the end of the
        // session (a 401 ends it) stops this.
        int delayMs = UserInfoRetryFirstMs;
        for (;;) {
            const UserInfoModel::LoadResult loaded = co_await m_userInfo->getUserInfo();
            if (loaded == UserInfoModel::LoadResult::Loaded)
                break;
            if (m_api->session() != session)
                co_return; // the session ended: nothing to connect
            qCWarning(lcCore).noquote()
                << QStringLiteral("⚠️ 用户信息加载失败，%1 秒后重试").arg(delayMs / 1000);
            co_await chat::ClockDelay::wait(delayMs);
            // Signed out while waiting (another user may be signed in by now).
            if (m_api->session() != session)
                co_return;
            delayMs = std::min(delayMs * 2, UserInfoRetryLastMs);
        }
        if (m_api->session() != session)
            co_return;
        // The real-time connection, the calling kit and the conversation catch-up.
        QCoro::Task<void> chain = m_steps->run(false);
        co_await chain;
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ _initializeApp 出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix

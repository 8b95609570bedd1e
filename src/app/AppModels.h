// AppModels: the composition root. It builds every long-lived service and model of the
// program, hands each its collaborators, registers them for QML, and connects what one
// announces to what another does — the only place where models meet. The program, the UI
// tests, the end-to-end tests and the benchmarks all build this same object, so the wiring
// under test is the wiring that ships.
//
// The incoming-message path it sets up: WebSocketManager::frameReceived → PushHandler →
// LocalStoreManager (merge) → the cache's signals → MsgPageModel (the row) and ChatPageModel
// (the open chat); PushHandler::messageReceived → LocalNotificationService.
#pragma once

#include "calls/CallDeviceSource.h"
#include "calls/CallRinger.h"
#include "core/ModelRegistry.h"
#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <memory>

namespace quorix {

class AccountSetPageModel;
class ApiService;
class CallingKit;
class CallingModel;
class CallPresence;
class CallScreenModel;
class CertificatePrompt;
class ChatFocus;
class CurrentUser;
class FilePickerHelper;
class GeTuiModel;
class HomePageModel;
class LoadingOverlayState;
class LocalNotificationService;
class LocalSetPageModel;
class MainLayoutPageModel;
class Navigator;
class NoticeDetailsPageModel;
class NotificationSink;
class NotificationBanner;
class PersonalInfoPageModel;
class PictureStore;
class ProfilePageModel;
class PushHandler;
class SessionSteps;
class SetLoginPWDPageModel;
class StorageService;
class SystemNoticePageModel;
class ToastService;
class UserInfoModel;
class WebSocketManager;
class WindowUtils;
namespace chat {
class ChatPageModel;
class ChatSetPageModel;
class ChatSearchModel;
class ClosedGroups;
class DraftStore;
class GlobalSearchModel;
class MsgPageModel;
class Outbox;
} // namespace chat
namespace moments {
class MomentItemModel;
class MomentListPageModel;
class MomentsPageModel;
} // namespace moments
namespace contacts {
class ApplyFriendPageModel;
class ContactsPageModel;
class CreateGroupPageModel;
class FriendInfoPageModel;
class FriendSetPageModel;
class GroupListPageModel;
class ImproveGroupInfoPageModel;
class NewFriendPageModel;
class OperateGroupMemberPageModel;
class SearchFriendPageModel;
} // namespace contacts

// What the platform hands the models.
struct AppPlatform
{
    std::unique_ptr<StorageService> storage;
    QUrl apiBase;
    QUrl wsUrl;
    int requestTimeoutMs = 15'000;
    // The program's config file, where a certificate the user trusts is remembered; "": the
    // trust lasts for the session.
    QString configFile;
    // The folder of the cache's boxes (the profile).
    QString cacheDir;
    store::LocalStoreManager::Lookup cacheLookup = store::LocalStoreManager::Lookup::Indexed;
    // Boxes opened before the models (the settings) whose open found damage: told with the
    // cache's own damage.
    QStringList damagedBoxes;
    // Owned; null: no calling kit is installed (calls are unavailable).
    CallingKit *callingKit = nullptr;
    // The ring tone of incoming calls; null: calls ring silently.
    std::unique_ptr<CallRinger> callRinger;
    // The microphones, cameras and outputs calls may use; null: none can be listed.
    std::unique_ptr<CallDeviceSource> callDevices;
    // Not owned, outlives the models; null: no picture cache to empty.
    PictureStore *pictures = nullptr;
};

class AppModels : public QObject
{
    Q_OBJECT

public:
    // Start-up asks for the user record again after 2 s, 4 s, … up to every minute while the
    // server cannot be reached.
    static constexpr int UserInfoRetryFirstMs = 2000;
    static constexpr int UserInfoRetryLastMs = 60'000;

    // Opens the cache: throws store::BoxError when it cannot.
    explicit AppModels(AppPlatform platform, QObject *parent = nullptr);
    ~AppModels() override;

    // Desktop notifications go to sink (owned); until then, nowhere. Set once, at start-up.
    void setNotificationSink(NotificationSink *sink);

    // With a stored token: loads the current user and runs the session steps (the connection
    // awaited, the catch-up started); without one, opens "/login". The caller has loaded the
    // token (ApiService::initializeToken) and shown the window.
    QCoro::Task<void> initializeApp();

    // The one way every session ends — sign-out, a 401, a password change, account
    // cancellation: late replies of the session are dropped from here on, the connection is
    // closed, the calling kit signed out, the token and user id forgotten, every model holding
    // the user's data reset (sessionEnded) and the sign-in screen shown.
    void endSession();
    // After a cancelled account's session ended: its settings (drafts, closed groups, outbox,
    // clear marks, the user id, the window's geometry) are purged from the settings file, and
    // the picture cache emptied when no other account's data remains in the cache.
    void forgetUser(qint64 userId);

    // The main window's geometry of this profile, kept in the settings box as "x,y,width,height".
    static inline const QString WindowGeometryKey = QStringLiteral("windowGeometry");

    ModelRegistry &registry() { return m_registry; }
    Navigator *navigator() const { return m_navigator; }
    ToastService *toast() const { return m_toast; }
    LoadingOverlayState *overlay() const { return m_overlay; }
    WindowUtils *window() const { return m_window; }
    StorageService *storage() const { return m_storage; }
    ApiService *api() const { return m_api; }
    FilePickerHelper *files() const { return m_files; }
    CertificatePrompt *certificatePrompt() const { return m_certificates; }
    CurrentUser *currentUser() const { return m_currentUser; }
    ChatFocus *focus() const { return m_focus; }
    UserInfoModel *userInfo() const { return m_userInfo; }
    HomePageModel *home() const { return m_home; }
    MainLayoutPageModel *layout() const { return m_layout; }
    store::LocalStoreManager *cache() const { return m_cache; }
    WebSocketManager *socket() const { return m_socket; }
    PushHandler *push() const { return m_push; }
    chat::MsgPageModel *msgs() const { return m_msgs; }
    chat::ChatPageModel *chat() const { return m_chat; }
    chat::ChatSetPageModel *chatSet() const { return m_chatSet; }
    chat::DraftStore *drafts() const { return m_drafts; }
    chat::Outbox *outbox() const { return m_outbox; }
    chat::ClosedGroups *closedGroups() const { return m_closedGroups; }
    chat::GlobalSearchModel *globalSearch() const { return m_globalSearch; }
    chat::ChatSearchModel *chatSearch() const { return m_chatSearch; }
    CallingModel *calling() const { return m_calling; }
    CallPresence *callPresence() const { return m_callPresence; }
    CallScreenModel *callScreen() const { return m_callScreen; }
    SessionSteps *steps() const { return m_steps; }
    LocalNotificationService *notifications() const { return m_notifications; }
    NotificationBanner *banner() const { return m_banner; }
    ProfilePageModel *profile() const { return m_profile; }
    PersonalInfoPageModel *personalInfo() const { return m_personalInfo; }
    SetLoginPWDPageModel *password() const { return m_password; }
    AccountSetPageModel *accountSet() const { return m_accountSet; }
    LocalSetPageModel *localSet() const { return m_localSet; }
    SystemNoticePageModel *notices() const { return m_notices; }
    NoticeDetailsPageModel *noticeDetails() const { return m_noticeDetails; }

    moments::MomentsPageModel *moments() const { return m_moments; }
    moments::MomentListPageModel *userMoments() const { return m_userMoments; }
    moments::MomentItemModel *momentActions() const { return m_momentActions; }

    contacts::ContactsPageModel *contacts() const { return m_contacts; }
    contacts::SearchFriendPageModel *searchFriend() const { return m_searchFriend; }
    contacts::ApplyFriendPageModel *applyFriend() const { return m_applyFriend; }
    contacts::NewFriendPageModel *newFriend() const { return m_newFriend; }
    contacts::FriendInfoPageModel *friendInfo() const { return m_friendInfo; }
    contacts::FriendSetPageModel *friendSet() const { return m_friendSet; }
    contacts::OperateGroupMemberPageModel *operateMembers() const { return m_operateMembers; }
    contacts::GroupListPageModel *groupList() const { return m_groupList; }
    contacts::CreateGroupPageModel *createGroup() const { return m_createGroup; }
    contacts::ImproveGroupInfoPageModel *improveGroupInfo() const { return m_improveGroupInfo; }

    // The session ended: the contacts models forget its user (directory, requests, profile,
    // forms) and the contacts pane shows no profile.
    void resetContacts();
signals:
    // A session ended; whatever holds data of its user empties itself. Models added later
    // connect their reset here.
    void sessionEnded();

private:
    void build(AppPlatform &platform);
    void connectModels();
    void connectSearch();
    void addSessionSteps();
    void followFocus();
    void connectSessionEnd();
    void buildOutbox();
    void buildMoments();
    void connectMoments();
    void buildContacts();
    void connectContacts();
    void buildGroups();
    void connectGroups();

    ModelRegistry m_registry;
    PictureStore *m_pictures = nullptr;
    Navigator *m_navigator = nullptr;
    ToastService *m_toast = nullptr;
    LoadingOverlayState *m_overlay = nullptr;
    WindowUtils *m_window = nullptr;
    StorageService *m_storage = nullptr;
    ApiService *m_api = nullptr;
    FilePickerHelper *m_files = nullptr;
    CertificatePrompt *m_certificates = nullptr;
    GeTuiModel *m_pushClient = nullptr;
    CurrentUser *m_currentUser = nullptr;
    ChatFocus *m_focus = nullptr;
    UserInfoModel *m_userInfo = nullptr;
    HomePageModel *m_home = nullptr;
    MainLayoutPageModel *m_layout = nullptr;
    store::LocalStoreManager *m_cache = nullptr;
    WebSocketManager *m_socket = nullptr;
    PushHandler *m_push = nullptr;
    chat::MsgPageModel *m_msgs = nullptr;
    chat::ChatPageModel *m_chat = nullptr;
    chat::ChatSetPageModel *m_chatSet = nullptr;
    chat::DraftStore *m_drafts = nullptr;
    chat::Outbox *m_outbox = nullptr;
    chat::ClosedGroups *m_closedGroups = nullptr;
    chat::GlobalSearchModel *m_globalSearch = nullptr;
    chat::ChatSearchModel *m_chatSearch = nullptr;
    CallingModel *m_calling = nullptr;
    CallPresence *m_callPresence = nullptr;
    CallScreenModel *m_callScreen = nullptr;
    std::unique_ptr<CallRinger> m_ringer;
    std::unique_ptr<CallDeviceSource> m_deviceSource;
    SessionSteps *m_steps = nullptr;
    LocalNotificationService *m_notifications = nullptr;
    NotificationBanner *m_banner = nullptr;
    ProfilePageModel *m_profile = nullptr;
    PersonalInfoPageModel *m_personalInfo = nullptr;
    SetLoginPWDPageModel *m_password = nullptr;
    AccountSetPageModel *m_accountSet = nullptr;
    LocalSetPageModel *m_localSet = nullptr;
    SystemNoticePageModel *m_notices = nullptr;
    NoticeDetailsPageModel *m_noticeDetails = nullptr;
    moments::MomentsPageModel *m_moments = nullptr;
    moments::MomentListPageModel *m_userMoments = nullptr;
    moments::MomentItemModel *m_momentActions = nullptr;
    contacts::ContactsPageModel *m_contacts = nullptr;
    contacts::SearchFriendPageModel *m_searchFriend = nullptr;
    contacts::ApplyFriendPageModel *m_applyFriend = nullptr;
    contacts::NewFriendPageModel *m_newFriend = nullptr;
    contacts::FriendInfoPageModel *m_friendInfo = nullptr;
    contacts::FriendSetPageModel *m_friendSet = nullptr;
    contacts::OperateGroupMemberPageModel *m_operateMembers = nullptr;
    contacts::GroupListPageModel *m_groupList = nullptr;
    contacts::CreateGroupPageModel *m_createGroup = nullptr;
    contacts::ImproveGroupInfoPageModel *m_improveGroupInfo = nullptr;
};

} // namespace quorix

#include "calls/CallingModel.h"

#include "account/UserInfoModel.h"
#include "calls/CallDuration.h"
#include "calls/CallsLog.h"
#include "chat/MessageIdGenerator.h"
#include "core/Clock.h"
#include "core/ModelRegistry.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"
#include "wire/SendMsgParam.h"

#include <QLocale>

#include <stdexcept>

namespace quorix {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

CallingModel::CallingModel(CallingKit *kit, store::LocalStoreManager *store, UserInfoModel *user, QObject *parent)
    : QObject(parent)
    , m_kit(kit)
    , m_store(store)
    , m_user(user)
{
    if (m_store)
        connect(m_store, &store::LocalStoreManager::callRecordsChanged, this, &CallingModel::applyPendingRecords);
}

QString CallingModel::kitUserId(const UserInfoJson &user)
{
    return kitUserId(user.mobile, user.id);
}

QString CallingModel::kitUserId(const QString &mobile, qint64 id)
{
    return mobile + QLatin1Char('_') + QString::number(id);
}

void CallingModel::setChatChannel(WebSocketManager *socket, chat::MessageIdGenerator *ids)
{
    m_socket = socket;
    m_ids = ids;
}

QCoro::Task<PlacedCall> CallingModel::placeCall(QString friendMobile, bool video)
{
    const auto refused = [](const char *code, const QString &message) {
        return PlacedCall{{QString::fromLatin1(code), message}, {}};
    };
    const std::optional<UserInfoJson> me = user();
    if (!me)
        co_return refused("noUser", QStringLiteral("没有已登录的用户"));
    if (!m_isLogin || !m_kit)
        co_return refused("notSignedIn", QStringLiteral("通话组件未登录"));
    if (!m_store || !m_socket || !m_ids)
        co_return refused("noChat", QStringLiteral("聊天通道不可用"));
    const auto contact = m_store->getContactsInfo(friendMobile);
    if (!contact || !contact->isFriend || contact->chatGroupId.isEmpty())
        co_return refused("notFriend", QStringLiteral("对方不是好友"));
    const auto chat = m_store->getMessage(contact->chatGroupId);

    wire::SendMsgParam p;
    const qint64 now = Clock::instance()->nowMs();
    p.id = m_ids->next(now);
    p.chatGroupId = contact->chatGroupId;
    p.userId = me->id;
    p.meFlag = true;
    p.userName = me->userName;
    p.userAvatar = me->avatar;
    p.mobile = me->mobile;
    p.messageType = 1;
    p.contentType = video ? 4 : 3;
    p.content =
        QJsonObject{{QStringLiteral("text"), video ? QStringLiteral("[视频通话]") : QStringLiteral("[语音通话]")}};
    p.timestamp = now;
    p.platFrom = 1;
    p.showTimeFlag = false;
    p.groupName = chat ? chat->groupName : contact->friendName;
    p.groupType = 0;
    p.memberCounts = 2;
    p.groupAvatar = chat ? chat->groupAvatar : contact->avatar;

    QPointer<CallingModel> self(this);
    PlacedCall placed;
    try {
        // Rung first: a call the kit refuses leaves no record behind on either side.
        QCoro::Task<PlacedCall> ringing =
            m_kit->placeCall(kitUserId(contact->mobile, contact->friendId),
                             video ? CallingKit::MediaType::Video : CallingKit::MediaType::Audio, p.id);
        placed = co_await ringing;
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ placeCall 出错 " + errorText(e);
        co_return refused("error", errorText(e));
    }
    if (!self)
        co_return refused("gone", QStringLiteral("通话已结束"));
    if (!placed.result.succeeded()) {
        qCWarning(lcCalls).noquote() << "❌ placeCall 失败 " + placed.result.code + " " + placed.result.message;
        co_return placed;
    }
    m_callMessages.insert(placed.callId, p.id);
    const bool sent = co_await m_socket->sendMessage(p.toJson(), QStringLiteral("Chatting"));
    if (!self)
        co_return placed;
    if (!sent) {
        // Without its message the call would have no record anywhere: it does not go on.
        qCWarning(lcCalls).noquote() << "❌ placeCall: 通话消息发送失败 " + placed.callId;
        if (m_kit && m_kit->property("callId").toString() == placed.callId)
            m_kit->hangUp();
        co_return PlacedCall{{QStringLiteral("notSent"), QStringLiteral("发送失败，稍后再试")}, placed.callId};
    }
    qCInfo(lcCalls).noquote() << "📞 呼叫 " + friendMobile + " " + placed.callId;
    co_return placed;
}

void CallingModel::applyPendingRecords()
{
    if (m_pendingRecords.isEmpty() || !m_store)
        return;
    // Taken out first: each update announces a change again, which brings us back here.
    const auto pending = std::exchange(m_pendingRecords, {});
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        std::optional<store::BoxValue> value;
        if (it->duration)
            value = store::BoxValue(*it->duration);
        try {
            if (!m_store->updateCallRecordOf(it.key(), it->status, value))
                m_pendingRecords.insert(it.key(), *it);
        } catch (const std::exception &e) {
            qCWarning(lcCalls).noquote() << "❌ updateCallRecord 出错 " + errorText(e);
        }
    }
}

// Notifies only on a real change, so signing out twice in a row emits one signal at most.
void CallingModel::setLogin(bool login)
{
    if (m_isLogin == login)
        return;
    m_isLogin = login;
    emit isLoginChanged();
}

CallingModel *CallingModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<CallingModel>();
}

// Returns a copy, which the coroutines keep across their waits even if the loaded user changes
// meanwhile.
std::optional<UserInfoJson> CallingModel::user() const
{
    return m_user ? m_user->user() : std::nullopt;
}

QCoro::Task<void> CallingModel::callingLogin()
{
    if (m_isLogin)
        co_return;
    const std::optional<UserInfoJson> me = user();
    if (!me)
        co_return;
    QPointer<CallingModel> self(this);
    const quint64 session = m_session;
    m_loginSession = session;
    try {
        if (!m_kit)
            throw std::logic_error("the calling kit is gone");
        QCoro::Task<CallingKitResult> signingIn = m_kit->login(me->trcSdkAppId, kitUserId(*me), me->userSign);
        const CallingKitResult result = co_await signingIn;
        if (!self)
            co_return;
        if (session != m_session) {
            // Signed out while the kit was signing in: it may have taken the sign-in after the
            // sign-out, so it is signed out again, unless the next user's sign-in was asked for
            // since (the kit then takes that one last).
            qCInfo(lcCalls).noquote() << "⚠️ callingLogin 完成时会话已结束";
            if (result.succeeded() && m_loginSession == session && m_kit)
                m_kit->logout();
            co_return;
        }
        if (!result.succeeded()) {
            qCWarning(lcCalls).noquote() << "❌ callingLogin 失败 " + result.code + " " + result.message;
            co_return;
        }
        setLogin(true);
        setCallingUserInfo();
        registerCallEvents();
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ callingLogin 出错 " + errorText(e);
    }
}

QCoro::Task<void> CallingModel::setCallingUserInfo()
{
    const std::optional<UserInfoJson> me = user();
    if (!me)
        co_return;
    QPointer<CallingModel> self(this);
    try {
        if (!m_kit)
            throw std::logic_error("the calling kit is gone");
        QCoro::Task<CallingKitResult> setting = m_kit->setSelfInfo(me->userName, me->avatar);
        const CallingKitResult result = co_await setting;
        if (!self)
            co_return;
        if (!result.succeeded())
            qCWarning(lcCalls).noquote() << "❌ 设置失败 " + result.message;
        else
            qCInfo(lcCalls).noquote() << "✅ 设置  " + result.message + "  " + me->realName;
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ setCallingUserInfo 出错 " + errorText(e);
    }
}

void CallingModel::registerCallEvents()
{
    if (!m_kit)
        return;
    // Unique connections: every sign-in registers again, and an event must still change the
    // call record only once.
    connect(m_kit, &CallingKit::incomingCall, this, &CallingModel::onIncomingCall, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::callPlaced, this, &CallingModel::onCallPlaced, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::callCancelled, this, &CallingModel::onCallCancelled, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::callBegan, this, &CallingModel::onCallBegan, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::callEnded, this, &CallingModel::onCallEnded, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::userRejected, this, &CallingModel::onUserRejected, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::userNoResponse, this, &CallingModel::onUserNoResponse, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::userLineBusy, this, &CallingModel::onUserLineBusy, Qt::UniqueConnection);
}

void CallingModel::callingLogout()
{
    // Cleared first: a kit that fails to sign out must not keep the next user from signing in.
    setLogin(false);
    // A sign-in still on its way belongs to the session that ends here.
    ++m_session;
    try {
        if (m_kit)
            m_kit->logout();
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ callingLogout 出错 " + errorText(e);
    }
    // The kit ended this session's call as it signed out; record changes still waiting for
    // their record belong to this user and must not land on the next one's.
    m_pendingRecords.clear();
}

void CallingModel::updateCallRecord(const QString &callId, qint64 status, std::optional<QString> duration)
{
    try {
        if (!m_store)
            throw std::logic_error("the cache is gone");
        std::optional<store::BoxValue> value;
        if (duration)
            value = store::BoxValue(*duration);
        // A call's events change that call's record: with the newest record instead, the
        // end of one call could land on the record of a call placed right after it.
        if (callId.isEmpty()) {
            m_store->updateCallRecord(status, value);
            return;
        }
        const QString msgId = m_callMessages.value(callId);
        if (msgId.isEmpty()) {
            // A call without a message of its own has no record to change; the newest belongs
            // to another call.
            qCWarning(lcCalls).noquote() << "⚠️ 这次通话没有记录 " + callId;
            return;
        }
        if (!m_store->updateCallRecordOf(msgId, status, value)) {
            // The call's message has not reached the cache yet: its record changes when it does.
            m_pendingRecords.insert(msgId, {status, duration});
        }
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ updateCallRecord 出错 " + errorText(e);
    }
}

void CallingModel::onIncomingCall(const QString &callId, const QString &callerId, const QStringList &,
                                  const QString &groupId, CallingKit::MediaType, const QString &userData)
{
    if (!callId.isEmpty() && !userData.isEmpty())
        m_callMessages.insert(callId, userData);
    const QString prefix = QStringLiteral("📲 收到来电: 来自 ");
    qCInfo(lcCalls).noquote() << prefix + callerId;
    qCInfo(lcCalls).noquote() << prefix + groupId;
    qCInfo(lcCalls).noquote() << prefix + userData;
}

void CallingModel::onCallPlaced(const QString &callId, const QString &, CallingKit::MediaType, const QString &userData)
{
    // Known before the call's first event: a call the callee's line is busy for ends at once.
    if (!callId.isEmpty() && !userData.isEmpty())
        m_callMessages.insert(callId, userData);
}

void CallingModel::onCallCancelled(const QString &callId, const QString &callerId)
{
    updateCallRecord(callId, 0);
    qCInfo(lcCalls).noquote() << "❌ 取消通话 " + callerId;
}

void CallingModel::onCallBegan(const QString &, const QString &roomId, CallingKit::MediaType mediaType,
                               CallingKit::Role)
{
    qCInfo(lcCalls).noquote() << "📞 通话开始: roomId=" + roomId + ", 类型=" + CallingKit::mediaTypeText(mediaType);
}

void CallingModel::onCallEnded(const QString &callId, const QString &, CallingKit::MediaType, CallingKit::Role role,
                               double totalSeconds)
{
    updateCallRecord(callId, 3, formatCallDuration(totalSeconds));
    qCInfo(lcCalls).noquote() << "📞 通话结束: 时长="
                                     + QString::number(totalSeconds, 'g', QLocale::FloatingPointShortest) + "秒  "
                                     + CallingKit::roleText(role);
}

void CallingModel::onUserRejected(const QString &callId, const QString &userId)
{
    updateCallRecord(callId, 2);
    qCInfo(lcCalls).noquote() << "❌ 拒绝通话 " + userId;
}

void CallingModel::onUserNoResponse(const QString &callId, const QString &userId)
{
    updateCallRecord(callId, 1);
    qCInfo(lcCalls).noquote() << "❌ 未接听 " + userId;
}

void CallingModel::onUserLineBusy(const QString &callId, const QString &userId)
{
    // The callee never answered: a busy line is recorded as not answered.
    updateCallRecord(callId, 1);
    qCInfo(lcCalls).noquote() << "❌ 对方忙线 " + userId;
}

} // namespace quorix

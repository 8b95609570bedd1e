/*
 * Runs the kit session and turns kit events into changes of the call record. callingLogin() asks
 * the kit to sign in and, on success, sets the flag, starts setCallingUserInfo() and connects the
 * event handlers, whose status changes go through updateCallRecord(). Failures of the kit or the
 * cache end as warnings in the log. Kit and store are held as QPointers, so their users check
 * first that the object still exists.
 */
#include "calls/CallingModel.h"

#include "account/UserInfoModel.h"
#include "calls/CallDuration.h"
#include "calls/CallsLog.h"
#include "core/ModelRegistry.h"
#include "store/local/LocalStoreManager.h"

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
}

QString CallingModel::kitUserId(const UserInfoJson &user)
{
    return user.mobile + QLatin1Char('_') + QString::number(user.id);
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
    // The model may be destroyed while the kit works, so self is checked after the wait before a
    // member is touched.
    QPointer<CallingModel> self(this);
    try {
        // Thrown into the catch below, so a missing kit is logged like a failing one.
        if (!m_kit)
            throw std::logic_error("the calling kit is gone");
        QCoro::Task<CallingKitResult> signingIn = m_kit->login(me->trcSdkAppId, kitUserId(*me), me->userSign);
        const CallingKitResult result = co_await signingIn;
        if (!self)
            co_return;
        if (!result.succeeded()) {
            qCWarning(lcCalls).noquote() << "❌ callingLogin 失败 " + result.code + " " + result.message;
            co_return;
        }
        setLogin(true);
        // Not awaited: the events get connected without waiting for the kit's reply, and a failed
        // profile update leaves the sign-in standing.
        setCallingUserInfo();
        registerCallEvents();
    } catch (const std::exception &e) {
        // This can run after the model is gone, so it uses no member.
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
    connect(m_kit, &CallingKit::callCancelled, this, &CallingModel::onCallCancelled, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::callBegan, this, &CallingModel::onCallBegan, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::callEnded, this, &CallingModel::onCallEnded, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::userRejected, this, &CallingModel::onUserRejected, Qt::UniqueConnection);
    connect(m_kit, &CallingKit::userNoResponse, this, &CallingModel::onUserNoResponse, Qt::UniqueConnection);
}

void CallingModel::callingLogout()
{
    // Cleared first: a kit that fails to sign out must not keep the next user from signing in.
    setLogin(false);
    // logout() may throw, and the exception must not escape into a QML caller.
    try {
        if (m_kit)
            m_kit->logout();
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ callingLogout 出错 " + errorText(e);
    }
}

// Statuses passed here: 0 cancelled by the caller, 1 not answered, 2 rejected, 3 ended. Only an
// ended call brings a duration; for the others the store gets an empty optional. Exceptions stop
// here because the callers are slots run from the kit's signals, and Qt slots must not throw.
void CallingModel::updateCallRecord(qint64 status, std::optional<QString> duration)
{
    try {
        if (!m_store)
            throw std::logic_error("the cache is gone");
        std::optional<store::BoxValue> value;
        if (duration)
            value = store::BoxValue(*duration);
        m_store->updateCallRecord(status, value);
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ updateCallRecord 出错 " + errorText(e);
    }
}

// An incoming call is only logged; the record changes once the call ends, is cancelled, is
// rejected or goes unanswered.
void CallingModel::onIncomingCall(const QString &callerId, const QStringList &, const QString &groupId,
                                  CallingKit::MediaType, const QString &userData)
{
    const QString prefix = QStringLiteral("📲 收到来电: 来自 ");
    qCInfo(lcCalls).noquote() << prefix + callerId;
    qCInfo(lcCalls).noquote() << prefix + groupId;
    qCInfo(lcCalls).noquote() << prefix + userData;
}

void CallingModel::onCallCancelled(const QString &callerId)
{
    updateCallRecord(0);
    qCInfo(lcCalls).noquote() << "❌ 取消通话 " + callerId;
}

void CallingModel::onCallBegan(const QString &roomId, CallingKit::MediaType mediaType, CallingKit::Role)
{
    qCInfo(lcCalls).noquote() << "📞 通话开始: roomId=" + roomId + ", 类型=" + CallingKit::mediaTypeText(mediaType);
}

void CallingModel::onCallEnded(const QString &, CallingKit::MediaType, CallingKit::Role role, double totalSeconds)
{
    // For 65.5 seconds the record gets "65.50", while the log line below prints the shortest form,
    // 65.5.
    updateCallRecord(3, formatCallDuration(totalSeconds));
    qCInfo(lcCalls).noquote() << "📞 通话结束: 时长="
                                     + QString::number(totalSeconds, 'g', QLocale::FloatingPointShortest) + "秒  "
                                     + CallingKit::roleText(role);
}

void CallingModel::onUserRejected(const QString &userId)
{
    updateCallRecord(2);
    qCInfo(lcCalls).noquote() << "❌ 拒绝通话 " + userId;
}

void CallingModel::onUserNoResponse(const QString &userId)
{
    updateCallRecord(1);
    qCInfo(lcCalls).noquote() << "❌ 未接听 " + userId;
}

} // namespace quorix

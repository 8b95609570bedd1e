/*
 * Turns the kit's call events and the user's actions into the one phase that the call window
 * shows: Idle, then Incoming or Outgoing, InCall, Ended, and Idle again. Events that begin or end
 * a call are checked against its id and the phase, and the endings meet in onEnd() and finish().
 * setPhase() changes the phase and lets the ring tone follow it. m_generation ties delayed work to
 * its call: resetSwitches() and finish() raise it, and timers and the awaited answer in place()
 * give up when their copy no longer matches.
 */
#include "calls/CallScreenModel.h"

#include "calls/CallRinger.h"
#include "calls/CallingModel.h"
#include "calls/CallsLog.h"
#include "calls/VideoFrames.h"
#include "chat/MessageTexts.h"
#include "contacts/ContactRules.h"
#include "core/Clock.h"
#include "core/ModelRegistry.h"
#include "store/local/LocalStoreManager.h"

namespace quorix {

namespace {

// The kit's user name is mobile + "_" + id.
QString mobileOf(const QString &kitUserId)
{
    // Cuts at the last underscore, so "a_b_7" gives "a_b"; a name without one is returned whole.
    const qsizetype cut = kitUserId.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? kitUserId : kitUserId.left(cut);
}

// A refusal of CallingModel's own says why in words; the kit's codes are for the log.
QString refusalText(const CallingKitResult &result)
{
    if (result.code == QLatin1String("notFriend") || result.code == QLatin1String("inCall")
        || result.code == QLatin1String("notSent") || result.code == QLatin1String("notSignedIn"))
        return result.code == QLatin1String("inCall") ? QStringLiteral("对方正在通话中") : result.message;
    if (result.code == QLatin1String("busy"))
        return QStringLiteral("对方忙线中");
    return QStringLiteral("呼叫失败");
}

} // namespace

CallScreenModel::CallScreenModel(CallingKit *kit, CallingModel *calling, store::LocalStoreManager *store,
                                 QObject *parent)
    : QObject(parent)
    , m_kit(kit)
    , m_calling(calling)
    , m_store(store)
{
    if (!m_kit)
        return;
    connect(m_kit, &CallingKit::incomingCall, this,
            [this](const QString &callId, const QString &callerId, const QStringList &, const QString &,
                   CallingKit::MediaType type, const QString &) { onIncoming(callId, callerId, type); });
    connect(
        m_kit, &CallingKit::callPlaced, this,
        [this](const QString &callId, const QString &, CallingKit::MediaType, const QString &) { onPlaced(callId); });
    connect(
        m_kit, &CallingKit::callBegan, this,
        [this](const QString &callId, const QString &, CallingKit::MediaType, CallingKit::Role) { onBegan(callId); });
    // The ending events below hand onEnd() two texts, the first for a call placed here and the
    // second for one that rang here. An empty text closes the window at once instead of showing an
    // ending.
    connect(m_kit, &CallingKit::callCancelled, this,
            [this](const QString &callId, const QString &) { onEnd(callId, QString(), QStringLiteral("对方已取消")); });
    connect(m_kit, &CallingKit::userRejected, this,
            [this](const QString &callId, const QString &) { onEnd(callId, QStringLiteral("对方已拒绝"), QString()); });
    connect(m_kit, &CallingKit::userNoResponse, this, [this](const QString &callId, const QString &) {
        onEnd(callId, QStringLiteral("对方无应答"), QStringLiteral("未接听"));
    });
    connect(m_kit, &CallingKit::userLineBusy, this,
            [this](const QString &callId, const QString &) { onEnd(callId, QStringLiteral("对方忙线中"), QString()); });
    connect(m_kit, &CallingKit::callEnded, this,
            [this](const QString &callId, const QString &, CallingKit::MediaType, CallingKit::Role, double seconds) {
                // Checked here as well as in onEnd(), because the time is overwritten before
                // onEnd() runs; a late event would otherwise change the time of a call that is
                // already over.
                if (!concerns(callId) || m_phase == Phase::Ended || m_phase == Phase::Idle)
                    return;
                // The time shown stops where the service says the call stopped.
                m_endedSeconds = int(seconds);
                // With no start time, elapsedSeconds() returns the service's figure, and onEnd()
                // skips its own measurement. The fraction is dropped: 65.9 seconds show as 65.
                m_beganMs = 0;
                emit elapsedChanged();
                onEnd(callId, QStringLiteral("通话已结束"), QStringLiteral("通话已结束"));
            });
    connect(m_kit, &CallingKit::videoChanged, this, &CallScreenModel::videoChanged);
}

CallScreenModel *CallScreenModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<CallScreenModel>();
}

QString CallScreenModel::formatElapsed(int seconds)
{
    return chat::MessageTexts::clockText(seconds);
}

int CallScreenModel::elapsedSeconds() const
{
    // Counts live only while the call runs and has a start time; after that the frozen
    // m_endedSeconds is shown.
    if (m_phase == Phase::InCall && m_beganMs > 0)
        return int((Clock::instance()->monotonicMs() - m_beganMs) / 1000);
    return m_endedSeconds;
}

VideoFrames *CallScreenModel::remoteVideo() const
{
    return m_kit ? m_kit->remoteVideo() : nullptr;
}

VideoFrames *CallScreenModel::localVideo() const
{
    return m_kit ? m_kit->localVideo() : nullptr;
}

QObject *CallScreenModel::remoteVideoObject() const
{
    return remoteVideo();
}

QObject *CallScreenModel::localVideoObject() const
{
    return localVideo();
}

bool CallScreenModel::concerns(const QString &callId) const
{
    // A kit that cannot name its calls has one at a time.
    return callId.isEmpty() || m_callId.isEmpty() || callId == m_callId;
}

void CallScreenModel::setPeer(const QString &mobile)
{
    // The mobile stands in as the name until a contact with a display name is found. Avatar and
    // chat are cleared first, so an unknown caller does not inherit those of the previous call.
    m_peerMobile = mobile;
    m_peerName = mobile;
    m_peerAvatar.clear();
    m_peerChat.clear();
    if (!m_store)
        return;
    try {
        if (const auto contact = m_store->getContactsInfo(mobile)) {
            const QString name = contacts::displayName(*contact);
            if (!name.isEmpty())
                m_peerName = name;
            m_peerAvatar = contact->avatar;
            m_peerChat = contact->chatGroupId;
        }
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ 来电联系人读取出错 " + QString::fromUtf8(e.what());
    }
}

void CallScreenModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    // Emitted while the old phase is still set. The exchange empties m_ringingCall before the
    // signal goes out, so a handler that changes the phase again cannot announce the same end
    // twice.
    if (m_phase == Phase::Incoming && !m_ringingCall.isEmpty())
        emit ringingEnded(std::exchange(m_ringingCall, QString()));
    m_phase = phase;
    // InCall and Ended are left out, so a window collapsed while the call rang out stays collapsed
    // when it is answered.
    if (phase == Phase::Idle || phase == Phase::Incoming || phase == Phase::Outgoing)
        setCollapsed(false);
    // Has to come after m_phase is set, since the ring decision reads it.
    updateRinging();
    emit phaseChanged();
    emit elapsedChanged();
    emit videoChanged();
}

void CallScreenModel::setStatus(const QString &text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void CallScreenModel::resetSwitches()
{
    // Cuts off timers and a pending place() of the previous call before the new one writes its
    // state.
    ++m_generation;
    // An empty id lets concerns() accept the first id that arrives for the new call.
    m_callId.clear();
    m_beganMs = 0;
    m_endedSeconds = 0;
    if (m_muted) {
        m_muted = false;
        emit microphoneMutedChanged();
    }
    if (!m_cameraOn) {
        m_cameraOn = true;
        emit cameraOnChanged();
    }
    // The kit keeps its switches from call to call; every call starts heard and seen.
    if (m_kit) {
        m_kit->setMicrophoneMuted(false);
        m_kit->setCameraEnabled(true);
    }
}

void CallScreenModel::updateRinging()
{
    bool ring = m_phase == Phase::Incoming;
    if (ring && m_store && !m_peerChat.isEmpty()) {
        // A conversation the user silenced does not ring either; the window still shows.
        try {
            // If the chat is missing or the read throws, ring stays true: a store error must not
            // silence a call.
            if (const auto chat = m_store->getMessage(m_peerChat))
                ring = !chat->isMuted;
        } catch (const std::exception &) {
        }
    }
    // m_ringing remembers what the ringer was last told, so it hears only changes and not each
    // phase change.
    if (ring == m_ringing)
        return;
    m_ringing = ring;
    if (!m_ringer)
        return;
    if (ring)
        m_ringer->start();
    else
        m_ringer->stop();
}

void CallScreenModel::onIncoming(const QString &callId, const QString &callerId, CallingKit::MediaType type)
{
    // A second caller while a call is shown: the kit tells it busy at once; its record says
    // missed, the window stays with this call.
    if (m_phase != Phase::Idle && m_phase != Phase::Ended)
        return;
    resetSwitches();
    m_callId = callId;
    m_outgoing = false;
    m_video = type == CallingKit::MediaType::Video;
    // Must precede setPhase(), because the muted check in updateRinging() looks up the chat found
    // here.
    setPeer(mobileOf(callerId));
    setStatus(m_video ? QStringLiteral("邀请你视频通话") : QStringLiteral("邀请你语音通话"));
    setPhase(Phase::Incoming);
    m_ringingCall = callId;
    emit phaseChanged(); // a new caller in the same phase after an ended call
    emit incomingRang();
    const quint64 generation = m_generation;
    Clock::instance()->callAfter(UnseenAfterMs, this, [this, generation] {
        // Looked at once, UnseenAfterMs after the ring began. A call answered, ended or replaced
        // by then, or a window that is active at that moment, gives no notice.
        if (generation == m_generation && m_phase == Phase::Incoming && !m_windowActive)
            emit ringingUnseen(m_callId, m_peerName, m_video);
    });
}

void CallScreenModel::setWindowActive(bool active)
{
    if (m_windowActive == active)
        return;
    m_windowActive = active;
    emit windowActiveChanged();
}

void CallScreenModel::acceptCall(const QString &callId)
{
    // The id has to match, so a request that belongs to an earlier call cannot answer the one
    // ringing now.
    if (m_phase == Phase::Incoming && callId == m_callId) {
        accept();
        showWindow();
    }
}

void CallScreenModel::rejectCall(const QString &callId)
{
    if (m_phase == Phase::Incoming && callId == m_callId)
        reject();
}

void CallScreenModel::showWindow()
{
    if (m_phase == Phase::Idle)
        return;
    setCollapsed(false);
    emit windowRequested();
}

void CallScreenModel::callChat(const QString &chatGroupId, bool video)
{
    if (!m_store || chatGroupId.isEmpty())
        return;
    try {
        for (const auto &contact : m_store->getContactsList()) {
            // The first friend whose chat this is gets called; a chat that belongs to no friend
            // places no call.
            if (contact->isFriend && contact->chatGroupId == chatGroupId) {
                callFriend(contact->mobile, video);
                return;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ callChat 出错 " + QString::fromUtf8(e.what());
    }
}

void CallScreenModel::callFriend(const QString &mobile, bool video)
{
    // A call may start over an ended one still on show, but not over one that rings or runs.
    if (m_phase != Phase::Idle && m_phase != Phase::Ended)
        return;
    place(mobile, video);
}

QCoro::Task<void> CallScreenModel::place(QString mobile, bool video)
{
    resetSwitches();
    // Read after resetSwitches() has raised it, so the copy belongs to this call.
    const quint64 generation = m_generation;
    m_outgoing = true;
    m_video = video;
    setPeer(mobile);
    setStatus(QStringLiteral("正在等待对方接受邀请…"));
    setPhase(Phase::Outgoing);
    emit phaseChanged();
    if (!m_calling) {
        finish(QStringLiteral("呼叫失败"));
        co_return;
    }
    QPointer<CallScreenModel> self(this);
    const PlacedCall placed = co_await m_calling->placeCall(mobile, video);
    // The user may have hung up, or another call may have begun, during the wait. Either raises
    // the generation, and the late answer must not touch what is shown now.
    if (!self || m_generation != generation)
        co_return;
    if (!placed.result.succeeded()) {
        // The kit may have rung already (a message that could not be sent hangs it up): its
        // end event of this call changes nothing any more.
        finish(refusalText(placed.result));
        co_return;
    }
    // onPlaced() or onBegan() may have set the id before the answer came; the one already held
    // stays.
    if (m_callId.isEmpty())
        m_callId = placed.callId;
}

void CallScreenModel::onPlaced(const QString &callId)
{
    if (m_phase == Phase::Outgoing && m_callId.isEmpty())
        m_callId = callId;
}

void CallScreenModel::onBegan(const QString &callId)
{
    // A repeated event during InCall is dropped here, so it cannot restart the clock.
    if (!concerns(callId) || (m_phase != Phase::Incoming && m_phase != Phase::Outgoing))
        return;
    if (!callId.isEmpty())
        m_callId = callId;
    // Set before setPhase(), whose elapsedChanged makes readers compute the time from it.
    m_beganMs = Clock::instance()->monotonicMs();
    setStatus(QString());
    setPhase(Phase::InCall);
    scheduleTick();
}

void CallScreenModel::scheduleTick()
{
    const quint64 generation = m_generation;
    // Waits for the next whole second of the call rather than a flat 1000 ms, so delays do not add
    // up. At 3250 ms the wait is 750; if that timer fires late, at 4030, the next wait is 970.
    const qint64 into = (Clock::instance()->monotonicMs() - m_beganMs) % 1000;
    Clock::instance()->callAfter(int(1000 - into), this, [this, generation] {
        if (generation != m_generation || m_phase != Phase::InCall)
            return;
        emit elapsedChanged();
        scheduleTick();
    });
}

void CallScreenModel::onEnd(const QString &callId, const QString &outgoingText, const QString &incomingText)
{
    if (!concerns(callId) || m_phase == Phase::Idle || m_phase == Phase::Ended)
        return;
    if (m_phase == Phase::InCall && m_beganMs > 0) {
        // Taken before m_beganMs is cleared and while the phase is still InCall, as
        // elapsedSeconds() needs both to measure.
        m_endedSeconds = elapsedSeconds();
        m_beganMs = 0;
    }
    // Rang here and nobody took it: missed, like a message that came.
    if (m_phase == Phase::Incoming && !incomingText.isEmpty())
        emit missedCall(m_peerChat, m_peerName, m_video);
    finish(m_outgoing ? outgoingText : incomingText);
}

void CallScreenModel::finish(const QString &text)
{
    // Makes a place() that still waits, the unseen notice and the seconds tick of this call give
    // up.
    ++m_generation;
    if (text.isEmpty()) {
        // The user's own cancel or reject: nothing to read, the window goes.
        setStatus(QString());
        setPhase(Phase::Idle);
        return;
    }
    setStatus(text);
    setPhase(Phase::Ended);
    // Copied after the raise above. A new call within EndedShownMs raises it again, so this timer
    // cannot close that call's window.
    const quint64 generation = m_generation;
    Clock::instance()->callAfter(EndedShownMs, this, [this, generation] {
        if (generation == m_generation && m_phase == Phase::Ended)
            setPhase(Phase::Idle);
    });
}

void CallScreenModel::accept()
{
    if (m_phase != Phase::Incoming || !m_kit)
        return;
    setStatus(QStringLiteral("正在接通…"));
    // The phase stays Incoming until the kit reports that the call began, so the tone is stopped
    // by hand. Clearing m_ringing keeps the later setPhase() from stopping it a second time.
    m_ringing = false;
    if (m_ringer)
        m_ringer->stop();
    m_kit->accept();
}

void CallScreenModel::reject()
{
    if (m_phase != Phase::Incoming || !m_kit)
        return;
    m_kit->reject();
    // Gone at once: the user said no; the kit's end event finds nothing to do.
    finish(QString());
}

void CallScreenModel::hangUp()
{
    if (!m_kit)
        return;
    switch (m_phase) {
    case Phase::Incoming: reject(); return;
    case Phase::Outgoing:
        // finish() with no text returns to Idle and raises the generation, so the answer place()
        // may still wait for is ignored.
        m_kit->hangUp();
        finish(QString());
        return;
    case Phase::InCall:
        m_kit->hangUp();
        // Measured here so the time freezes at once; a callEnded that comes later finds the phase
        // Ended and is ignored. If the kit reports the end from within hangUp(), elapsedSeconds()
        // already returns the service's figure and it is kept.
        m_endedSeconds = elapsedSeconds();
        m_beganMs = 0;
        finish(QStringLiteral("通话已结束"));
        return;
    case Phase::Idle:
    case Phase::Ended: return;
    }
}

void CallScreenModel::toggleMicrophone()
{
    if (m_phase != Phase::InCall)
        return;
    m_muted = !m_muted;
    if (m_kit)
        m_kit->setMicrophoneMuted(m_muted);
    emit microphoneMutedChanged();
}

void CallScreenModel::toggleCamera()
{
    // Unlike the microphone, the camera can also be switched while the call is still ringing at
    // the other side.
    if (m_phase != Phase::InCall && m_phase != Phase::Outgoing)
        return;
    m_cameraOn = !m_cameraOn;
    if (m_kit)
        m_kit->setCameraEnabled(m_cameraOn);
    emit cameraOnChanged();
}

void CallScreenModel::setCollapsed(bool collapsed)
{
    // Only collapsing depends on the phase. Expanding is always let through, which setPhase()
    // relies on when it resets the window for Idle, Incoming and Outgoing.
    if (collapsed && m_phase != Phase::InCall && m_phase != Phase::Outgoing)
        return;
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    emit collapsedChanged();
}

} // namespace quorix

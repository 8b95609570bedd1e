/*
 * Runs one call at a time over a WebSocket to a calling service: JSON frames carry sign-in, call
 * setup and WebRTC signalling, and a CallPipeline carries the media. Actions mostly just send a
 * frame; the service's frames arrive in onText, which updates m_call and the state and emits
 * signals, among them those the login and placeCall coroutines wait for. Media starts when the
 * call is answered and stops when it ends. After a lost connection a signed-in kit reconnects and
 * signs in again, and a call lasts through that unless the gone timer fires first.
 */
#include "callkit/WebRtcCallingKit.h"

#include "callkit/CallKitLog.h"
#include "calls/VideoFrames.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QThreadPool>

#include <chrono>

namespace quorix::callkit {

namespace {

using namespace std::chrono_literals;

constexpr auto AnswerTimeout = 15s;
constexpr auto ConnectTimeout = 5s;
constexpr int PingMs = 5000;
constexpr int ReconnectMs = 1000;

// A missing key or a value that is not a string gives an empty string, which the handlers read as
// "not there", for example no error code.
QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

} // namespace

// Keeps the backend's scheme, host and port, and replaces the path and drops the query.
QUrl KitConfig::serviceUrlFor(const QUrl &backendWebSocket)
{
    QUrl url = backendWebSocket;
    url.setPath(QStringLiteral("/callkit"));
    url.setQuery(QString());
    return url;
}

// Loopback comes first, then the IPv4 addresses of interfaces that are up. Loopback interfaces are
// skipped because their address is already in the list; IPv6 and link-local addresses are left
// out.
QStringList KitConfig::defaultIceAddresses()
{
    QStringList out{QStringLiteral("127.0.0.1")};
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp) || i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLinkLocal())
                out << a.toString();
        }
    }
    out.removeDuplicates();
    return out;
}

// Has to run before the kit is constructed, which takes its own copy of the config. "auto" stores
// a list that is set but empty, and that differs from an unset one: the constructor fills in
// default addresses only for the unset one. An absent or empty variable leaves the configured
// value alone.
void KitConfig::applyEnvironment()
{
    if (qEnvironmentVariable("QUORIX_CALL_MEDIA") == QLatin1String("test"))
        media = MediaSource::Test;
    const QString addresses = qEnvironmentVariable("QUORIX_CALL_ICE_ADDRESSES");
    if (addresses == QLatin1String("auto"))
        iceAddresses = QStringList();
    else if (!addresses.isEmpty())
        iceAddresses = addresses.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

WebRtcCallingKit::WebRtcCallingKit(KitConfig config, QObject *parent)
    : CallingKit(parent)
    , m_config(std::move(config))
    , m_idleFrames(new VideoFrames(this))
{
    if (!m_config.iceAddresses)
        m_config.iceAddresses = KitConfig::defaultIceAddresses();
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &WebRtcCallingKit::onText);
    connect(&m_socket, &QWebSocket::disconnected, this, &WebRtcCallingKit::onDisconnected);
    // Both this and connected emit socketSettled, so login wakes as soon as the attempt is decided
    // either way.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this] { emit socketSettled(false); });
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        emit socketSettled(true);
        // A sign-in that survives a dropped connection signs in again by itself.
        if (m_signedIn && !m_userId.isEmpty()) {
            send({{QStringLiteral("type"), QStringLiteral("login")},
                  {QStringLiteral("sdkAppId"), m_appId},
                  {QStringLiteral("userId"), m_userId},
                  {QStringLiteral("userSig"), m_userSig}});
        }
    });
    m_socket.setMaxAllowedIncomingMessageSize(256 * 1024);
    m_ping.setInterval(PingMs);
    connect(&m_ping, &QTimer::timeout, this, [this] { send({{QStringLiteral("type"), QStringLiteral("ping")}}); });
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(ReconnectMs);
    connect(&m_reconnect, &QTimer::timeout, this, &WebRtcCallingKit::reconnect);
    // How long a call may go on without the service. It starts at the first loss and stops when a
    // repeated sign-in is accepted; if it fires, the call ends here as "gone".
    m_goneTimer.setSingleShot(true);
    m_goneTimer.setInterval(m_config.goneMs);
    connect(&m_goneTimer, &QTimer::timeout, this, [this] { endLocally(QStringLiteral("gone")); });

    // Starting GStreamer may scan its plugins for seconds on a first run: not on this thread.
    const MediaSource media = m_config.media;
    QPointer<WebRtcCallingKit> self(this);
    // The finding is stored later, on the kit's own thread. Until then m_mediaProblem is empty, so
    // a call answered early still tries to build its pipeline.
    QThreadPool::globalInstance()->start([self, media] {
        const QString problem = CallPipeline::missingElements(true, media);
        if (problem.isEmpty())
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, problem] {
                if (!self)
                    return;
                self->m_mediaProblem = problem;
                // Said once: calls still ring, are answered and end, without media.
                qCWarning(lcCallKit).noquote() << "calls will carry no media:" << problem;
            },
            Qt::QueuedConnection);
    });
}

WebRtcCallingKit::~WebRtcCallingKit()
{
    // Cleared before the abort, whose disconnected signal would otherwise make onDisconnected
    // report a lost service and start reconnecting.
    m_signedIn = false;
    m_pipeline.reset();
    m_socket.abort();
}

// The returned object changes when a pipeline comes or goes; videoChanged tells users to ask
// again. Without a pipeline the idle frames stand in.
VideoFrames *WebRtcCallingKit::remoteVideo() const
{
    return m_pipeline ? m_pipeline->remoteVideo() : m_idleFrames.data();
}

VideoFrames *WebRtcCallingKit::localVideo() const
{
    return m_pipeline ? m_pipeline->localVideo() : m_idleFrames.data();
}

// A frame is dropped, not queued, while the socket is not connected. Callers that must not lose
// one check the state first or wait for an answer with a timeout.
void WebRtcCallingKit::send(const QJsonObject &frame)
{
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// The arguments are taken by value because the coroutine goes on after its caller's strings may be
// gone. For the same reason the kit is watched through a QPointer and checked after each wait,
// before any member is touched.
QCoro::Task<CallingKitResult> WebRtcCallingKit::login(qint64 sdkAppId, QString userId, QString userSig)
{
    QPointer<WebRtcCallingKit> self(this);
    // An open connection is reused. Otherwise a waiting retry is cancelled and a half-open attempt
    // dropped, so that the result awaited below belongs to this open.
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        m_reconnect.stop();
        m_socket.abort();
        m_socket.open(m_config.serviceUrl);
        // Settled by the connection or by its error: a service that is not there must not
        // hold up the sign-in steps for the whole timeout.
        const auto opened = co_await qCoro(this, &WebRtcCallingKit::socketSettled, ConnectTimeout);
        if (!self)
            co_return {QStringLiteral("gone"), QStringLiteral("the calling kit was closed")};
        // opened only tells that some signal came in time; it is also set after an error, so the
        // socket's state decides.
        if (!opened || m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            co_return {QStringLiteral("unreachable"),
                       QStringLiteral("the calling service does not answer at ") + m_config.serviceUrl.toString()};
        }
    }
    send({{QStringLiteral("type"), QStringLiteral("login")},
          {QStringLiteral("sdkAppId"), sdkAppId},
          {QStringLiteral("userId"), userId},
          {QStringLiteral("userSig"), userSig}});
    const auto answer = co_await qCoro(this, &WebRtcCallingKit::loginAnswered, AnswerTimeout);
    if (!self)
        co_return {QStringLiteral("gone"), QStringLiteral("the calling kit was closed")};
    if (!answer)
        co_return {QStringLiteral("timeout"), QStringLiteral("the calling service did not answer the sign-in")};
    const auto &[code, message] = *answer;
    if (!code.isEmpty())
        co_return {code, message};
    // Kept only once the service has accepted them: the connected handler repeats a sign-in from
    // these fields, so a refused first attempt is not repeated by itself.
    m_signedIn = true;
    m_appId = sdkAppId;
    m_userId = userId;
    m_userSig = userSig;
    m_ping.start();
    co_return {QString(), message};
}

QCoro::Task<CallingKitResult> WebRtcCallingKit::setSelfInfo(QString nickname, QString avatar)
{
    m_nickname = nickname;
    m_avatar = avatar;
    if (!m_signedIn)
        co_return {QStringLiteral("notSignedIn"), QStringLiteral("not signed in to the calling kit")};
    send({{QStringLiteral("type"), QStringLiteral("setSelfInfo")},
          {QStringLiteral("nickname"), nickname},
          {QStringLiteral("avatar"), avatar}});
    // "ok" means the frame was passed to send; no answer from the service is awaited.
    co_return {QString(), QStringLiteral("ok")};
}

// The order matters. The call ends first because endLocally reports it with m_userId, the logout
// frame goes out while the socket is still open, and m_signedIn is cleared before the close so
// that onDisconnected does not take it for a lost connection.
void WebRtcCallingKit::logout()
{
    // The call ends here at once; the service tells the other side.
    if (m_call)
        endLocally(QStringLiteral("signedOut"));
    send({{QStringLiteral("type"), QStringLiteral("logout")}});
    m_signedIn = false;
    m_userId.clear();
    m_userSig.clear();
    m_ping.stop();
    m_reconnect.stop();
    m_socket.close();
}

QCoro::Task<PlacedCall> WebRtcCallingKit::placeCall(QString calleeId, MediaType mediaType, QString userData)
{
    if (!m_signedIn || m_socket.state() != QAbstractSocket::ConnectedState)
        co_return PlacedCall{{QStringLiteral("notSignedIn"), QStringLiteral("not signed in to the calling kit")}, {}};
    if (m_call)
        co_return PlacedCall{{QStringLiteral("inCall"), QStringLiteral("a call is going on")}, {}};
    // The number ties the service's reply to this request. The "calling" frame is read here only
    // for its seq and callId, so callee, media and user data are kept in m_pending until it comes.
    const int seq = ++m_seq;
    const bool video = mediaType == MediaType::Video;
    m_pending.insert(seq, {calleeId, video, userData});
    send({{QStringLiteral("type"), QStringLiteral("call")},
          {QStringLiteral("seq"), seq},
          {QStringLiteral("callee"), calleeId},
          {QStringLiteral("media"), video ? QStringLiteral("video") : QStringLiteral("audio")},
          {QStringLiteral("userData"), userData}});
    QPointer<WebRtcCallingKit> self(this);
    // placeAnswered is shared by all placements, so an answer with another number is skipped and
    // the wait begins again with a full timeout.
    for (;;) {
        const auto answer = co_await qCoro(this, &WebRtcCallingKit::placeAnswered, AnswerTimeout);
        if (!self)
            co_return PlacedCall{{QStringLiteral("gone"), QStringLiteral("the calling kit was closed")}, {}};
        if (!answer)
            co_return PlacedCall{{QStringLiteral("timeout"), QStringLiteral("the calling service did not answer")}, {}};
        const auto &[answeredSeq, callId, reason] = *answer;
        if (answeredSeq != seq)
            continue;
        if (!reason.isEmpty())
            co_return PlacedCall{{reason, QStringLiteral("the call was refused: ") + reason}, {}};
        // The call may already have ended (busy) by the time this runs; its events tell.
        co_return PlacedCall{{}, callId};
    }
}

// Only asks. The state stays Incoming until the service's "answered" frame arrives, which is also
// what starts the media.
void WebRtcCallingKit::accept()
{
    if (m_call && m_state == CallState::Incoming)
        send({{QStringLiteral("type"), QStringLiteral("accept")}, {QStringLiteral("callId"), m_call->id}});
}

void WebRtcCallingKit::reject()
{
    if (m_call && m_state == CallState::Incoming)
        send({{QStringLiteral("type"), QStringLiteral("reject")}, {QStringLiteral("callId"), m_call->id}});
}

// The word sent depends on how far the call got: an outgoing one is cancelled, an incoming one
// rejected, and a connecting or connected one hung up. While connected, the call stays in place
// until the service's "ended" frame; without a connection no such frame can come, so it ends here
// at once.
void WebRtcCallingKit::hangUp()
{
    if (!m_call)
        return;
    const QString type = m_state == CallState::Outgoing   ? QStringLiteral("cancel")
                         : m_state == CallState::Incoming ? QStringLiteral("reject")
                                                          : QStringLiteral("hangup");
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        send({{QStringLiteral("type"), type}, {QStringLiteral("callId"), m_call->id}});
    else
        endLocally(type);
}

// The choice is remembered without a call too, and startMedia applies it to the next pipeline. The
// camera choice works the same way.
void WebRtcCallingKit::setMicrophoneMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    if (m_pipeline)
        m_pipeline->setMicrophoneMuted(muted);
    emit microphoneMutedChanged();
}

void WebRtcCallingKit::setCameraEnabled(bool enabled)
{
    if (m_cameraOn == enabled)
        return;
    m_cameraOn = enabled;
    if (m_pipeline)
        m_pipeline->setCameraEnabled(enabled);
    emit cameraEnabledChanged();
}

// Emits only on a real change. startMedia and stopMedia emit callStateChanged directly as well,
// since the video sources can change while the state stays the same.
void WebRtcCallingKit::setState(CallState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit callStateChanged();
}

void WebRtcCallingKit::onText(const QString &message)
{
    // Text that is not a JSON object becomes an empty frame with an empty type, which matches no
    // branch and is ignored.
    const QJsonObject frame = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString type = text(frame, "type");
    if (type != QLatin1String("signal") && type != QLatin1String("pong"))
        qCDebug(lcCallKit).noquote() << m_userId << "<-" << message;
    // m_signedIn tells a first sign-in from a repeated one: login sets it only after
    // loginAnswered, so during a first answer it is still false and both branches are skipped. An
    // accepted repeat stops the gone timer, and the call under way carries on.
    if (type == QLatin1String("login")) {
        const QString code = text(frame, "code");
        if (!code.isEmpty() && m_signedIn) {
            // A sign-in again after a dropped connection was refused (expired signature).
            qCWarning(lcCallKit).noquote() << "the calling service refused to sign in again:" << code;
            m_signedIn = false;
            m_ping.stop();
            if (m_call)
                endLocally(QStringLiteral("gone"));
        } else if (code.isEmpty() && m_signedIn) {
            m_goneTimer.stop();
            m_ping.start();
        }
        emit loginAnswered(code, text(frame, "message"));
    } else if (type == QLatin1String("calling")) {
        const QString callId = text(frame, "callId");
        const int seq = frame.value(QStringLiteral("seq")).toInt();
        if (!m_call) {
            // The placing coroutine learns the id from placeAnswered; the call is ours now.
            m_call = Call{};
            m_call->id = callId;
            m_call->outgoing = true;
            m_call->caller = m_userId;
            const Pending pending = m_pending.value(seq);
            m_call->callee = pending.callee;
            m_call->peer = pending.callee;
            m_call->video = pending.video;
            m_call->userData = pending.userData;
            setState(CallState::Outgoing);
            emit callPlaced(callId, pending.callee, mediaOf(*m_call), pending.userData);
        }
        m_pending.remove(seq);
        // Emitted after m_call is set and callPlaced sent, so placeCall resumes with the kit
        // already holding the call.
        emit placeAnswered(seq, callId, QString());
    } else if (type == QLatin1String("callFailed")) {
        const int seq = frame.value(QStringLiteral("seq")).toInt();
        m_pending.remove(seq);
        emit placeAnswered(seq, QString(), text(frame, "reason"));
    } else if (type == QLatin1String("incoming")) {
        onIncoming(frame);
    } else if (type == QLatin1String("answered")) {
        onAnswered(frame);
    } else if (type == QLatin1String("signal")) {
        onSignal(frame);
    } else if (type == QLatin1String("ended")) {
        onEnded(frame);
    }
}

void WebRtcCallingKit::onIncoming(const QJsonObject &frame)
{
    const QString id = text(frame, "callId");
    if (m_call)
        return; // a second ring of this call after signing in again, or a busy notice
    // Filled in before any signal goes out, so a handler that calls accept or reject straight away
    // finds the call and the Incoming state.
    m_call = Call{};
    m_call->id = id;
    m_call->caller = text(frame, "caller");
    m_call->callee = m_userId;
    m_call->peer = m_call->caller;
    m_call->video = text(frame, "media") == QLatin1String("video");
    m_call->userData = text(frame, "userData");
    setState(CallState::Incoming);
    QStringList callees;
    const QJsonArray calleeList = frame.value(QStringLiteral("callees")).toArray();
    for (const QJsonValue &v : calleeList)
        callees << v.toString();
    emit incomingCall(id, m_call->caller, callees, QString(), mediaOf(*m_call), m_call->userData);
}

// Frames for another call and repeated answers are ignored; a repeat would otherwise restart the
// clock and replace the running pipeline. sinceAnswer supplies the duration when the end comes
// without one from the service.
void WebRtcCallingKit::onAnswered(const QJsonObject &frame)
{
    if (!m_call || m_call->id != text(frame, "callId") || m_call->answered)
        return;
    m_call->answered = true;
    m_call->sinceAnswer.start();
    setState(CallState::Connecting);
    emit callBegan(m_call->id, m_call->id, mediaOf(*m_call), m_call->outgoing ? Role::Caller : Role::Called);
    startMedia();
}

// Builds and starts the pipeline of the answered call. With a known media problem there is none,
// and the call counts as Connected at once so that it can still be ended normally.
void WebRtcCallingKit::startMedia()
{
    if (!m_mediaProblem.isEmpty()) {
        setState(CallState::Connected);
        return;
    }
    PipelineConfig c;
    c.video = m_call->video;
    // The caller makes the offer and the called side does not, so the two never both offer.
    c.offerer = m_call->outgoing;
    c.source = m_config.media;
    c.toneHz = m_config.toneHz;
    c.listenHz = m_config.listenHz;
    c.toneSilent = m_config.toneSilent;
    c.iceAddresses = m_config.iceAddresses.value_or(QStringList());
    c.latencyMs = m_config.latencyMs;
    c.keepTestFrames = m_config.keepTestFrames;
    m_pipeline = std::make_unique<CallPipeline>(c);
    CallPipeline *p = m_pipeline.get();
    // Copied into the handlers below because m_call may be empty or hold another call when they
    // run. Frames then still name the call they came from, and a late failure of an old call is
    // recognised and ignored.
    const QString callId = m_call->id;
    connect(p, &CallPipeline::localDescription, this, [this, callId](const QString &type, const QString &sdp) {
        send({{QStringLiteral("type"), QStringLiteral("signal")},
              {QStringLiteral("callId"), callId},
              {QStringLiteral("sdp"), QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("sdp"), sdp}}}});
    });
    connect(p, &CallPipeline::localCandidate, this, [this, callId](int mline, const QString &candidate) {
        send({{QStringLiteral("type"), QStringLiteral("signal")},
              {QStringLiteral("callId"), callId},
              {QStringLiteral("ice"),
               QJsonObject{{QStringLiteral("mlineindex"), mline}, {QStringLiteral("candidate"), candidate}}}});
    });
    connect(p, &CallPipeline::connected, this, [this] {
        setState(CallState::Connected);
        emit mediaConnected();
    });
    connect(p, &CallPipeline::failed, this, [this, callId](const QString &reason) {
        if (!m_call || m_call->id != callId)
            return;
        qCWarning(lcCallKit).noquote() << "the call's media failed:" << reason;
        m_call->failure = reason;
        emit callFailed(callId, reason);
        // Stopped after this handler: the pipeline is the sender of this signal.
        QMetaObject::invokeMethod(
            this, [this] { stopMedia(); }, Qt::QueuedConnection);
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            send({{QStringLiteral("type"), QStringLiteral("hangup")}, {QStringLiteral("callId"), callId}});
        else
            endLocally(QStringLiteral("failed"));
    });
    m_lastStats = CallStats{};
    m_lastStats.callId = callId;
    // Recording and mute are handed over before start, the camera choice only after start has
    // succeeded.
    p->setRecording(m_config.recordAudio);
    if (m_muted)
        p->setMicrophoneMuted(true);
    QString error;
    if (!p->start(&error)) {
        // Goes through the failed handler connected above, so a pipeline that cannot start is
        // treated like one that breaks later.
        emit p->failed(error);
        return;
    }
    if (!m_cameraOn)
        p->setCameraEnabled(false);
    emit callStateChanged(); // the video sources changed
    emit videoChanged();
    emit pipelineStarted(p);
}

// Harmless to call again, as without a pipeline it returns at once. The figures are copied into
// m_lastStats before the reset because heard refers to a meter inside the pipeline.
void WebRtcCallingKit::stopMedia()
{
    if (!m_pipeline)
        return;
    const ToneMeter &heard = m_pipeline->receivedAudio();
    m_lastStats.audioBlocks = heard.blocks();
    m_lastStats.soundBlocks = heard.soundBlocks();
    m_lastStats.toneBlocks = heard.toneBlocks();
    m_lastStats.videoFrames = m_pipeline->videoFramesReceived();
    m_lastStats.audio = m_pipeline->recordedAudio();
    m_pipeline.reset();
    emit callStateChanged();
    emit videoChanged();
}

// Signals count only for the current call and once its pipeline exists, so those before "answered"
// are dropped. A frame may carry a description, a candidate or both; the description is applied
// first.
void WebRtcCallingKit::onSignal(const QJsonObject &frame)
{
    if (!m_call || m_call->id != text(frame, "callId") || !m_pipeline)
        return;
    const QJsonObject sdp = frame.value(QStringLiteral("sdp")).toObject();
    if (!sdp.isEmpty())
        m_pipeline->setRemoteDescription(text(sdp, "type"), text(sdp, "sdp"));
    const QJsonObject ice = frame.value(QStringLiteral("ice")).toObject();
    if (!ice.isEmpty())
        m_pipeline->addRemoteCandidate(ice.value(QStringLiteral("mlineindex")).toInt(), text(ice, "candidate"));
}

void WebRtcCallingKit::onEnded(const QJsonObject &frame)
{
    const QString id = text(frame, "callId");
    const QString reason = text(frame, "reason");
    // Left unset when the frame has no duration, which is different from a call of 0 seconds:
    // emitEnd then uses its own clock.
    std::optional<double> seconds;
    if (frame.contains(QStringLiteral("seconds")))
        seconds = frame.value(QStringLiteral("seconds")).toDouble();
    if (!m_call || m_call->id != id) {
        // A call that never became ours here: a caller that found us busy.
        if (reason == QLatin1String("busy")) {
            Call missed;
            missed.id = id;
            missed.caller = text(frame, "caller");
            missed.callee = text(frame, "callee");
            missed.video = text(frame, "media") == QLatin1String("video");
            missed.userData = text(frame, "userData");
            // Rang while this user was in another call: told as a call that came and ended at
            // once, so that its record ends too.
            if (missed.callee == m_userId)
                emit incomingCall(id, missed.caller, {missed.callee}, QString(), mediaOf(missed), missed.userData);
            emitEnd(missed, reason, std::nullopt, text(frame, "by"));
        }
        return;
    }
    // The call is copied and cleared before anything is emitted, so handlers find no call in the
    // kit and a repeated "ended" frame for it no longer matches.
    Call call = *m_call;
    m_call.reset();
    stopMedia();
    setState(CallState::Idle);
    emitEnd(call, reason, seconds, text(frame, "by"));
}

// Ends the call without telling the service or waiting for it. Local words are turned into the
// service's reasons so that emitEnd knows them: "cancel" becomes "cancelled". After signing out,
// an unanswered outgoing call counts as cancelled; an answered one becomes "gone" and is reported
// as ended with its duration.
void WebRtcCallingKit::endLocally(const QString &reason)
{
    if (!m_call)
        return;
    Call call = *m_call;
    m_call.reset();
    m_goneTimer.stop();
    stopMedia();
    setState(CallState::Idle);
    QString serviceReason = reason;
    if (reason == QLatin1String("cancel"))
        serviceReason = QStringLiteral("cancelled");
    else if (reason == QLatin1String("reject"))
        serviceReason = QStringLiteral("rejected");
    else if (reason == QLatin1String("signedOut"))
        serviceReason = call.answered   ? QStringLiteral("gone")
                        : call.outgoing ? QStringLiteral("cancelled")
                                        : QStringLiteral("gone");
    emitEnd(call, serviceReason, std::nullopt, m_userId);
}

// Turns a reason into exactly one closing signal. The four named reasons win even over an answered
// call; other reasons, such as "hangup", "gone" or "failed", depend on whether it was answered.
// Without a duration from the service the local clock is used: 12500 ms gives 12.5 seconds.
void WebRtcCallingKit::emitEnd(const Call &call, const QString &reason, std::optional<double> seconds,
                               const QString &by)
{
    const Role role = call.outgoing ? Role::Caller : Role::Called;
    if (reason == QLatin1String("cancelled")) {
        emit callCancelled(call.id, call.caller);
    } else if (reason == QLatin1String("rejected")) {
        emit userRejected(call.id, call.callee);
    } else if (reason == QLatin1String("noResponse")) {
        emit userNoResponse(call.id, call.callee);
    } else if (reason == QLatin1String("busy")) {
        emit userLineBusy(call.id, call.callee);
    } else if (call.answered) {
        const double total = seconds ? *seconds : call.sinceAnswer.elapsed() / 1000.0;
        emit callEnded(call.id, call.id, mediaOf(call), role, total);
    } else {
        // The other side went away before the call was answered.
        emit userNoResponse(call.id, by.isEmpty() ? call.peer : by);
    }
}

// After a logout or a failed first sign-in m_signedIn is false and nothing is retried. Otherwise
// the gone timer is left running if already active, so repeated drops do not extend the time a
// call is given.
void WebRtcCallingKit::onDisconnected()
{
    m_ping.stop();
    if (!m_signedIn)
        return;
    qCInfo(lcCallKit) << "lost the calling service; signing in again";
    emit serviceLost();
    if (m_call && !m_goneTimer.isActive())
        m_goneTimer.start();
    m_reconnect.start();
}

// Opens the socket only when it is fully closed; the connected handler then repeats the sign-in.
// An attempt gets 3 s, after which it is aborted and the 1 s reconnect timer started again, so
// tries come about 4 s apart when the service stays silent.
void WebRtcCallingKit::reconnect()
{
    if (!m_signedIn || m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    m_socket.open(m_config.serviceUrl);
    // Tried again until it works or the user signs out.
    QTimer::singleShot(ReconnectMs * 3, this, [this] {
        // Checked again because the user may have signed out during the three seconds.
        if (m_signedIn && m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            m_reconnect.start();
        }
    });
}

} // namespace quorix::callkit

// WebRtcCallingKit: our calling kit — signs in to the kit's service over a WebSocket of its
// own, rings and answers one-to-one calls there, and carries each call's audio and video in
// a CallPipeline (webrtcbin). Everything here runs on the GUI thread; the pipelines hand
// their events over. docs/calling-kit.md tells the protocol and how loopback calls connect.
//
// The call screens reach it through CallingKit (CallScreenModel); callState, peerId and the
// rest are for the tools and tests that drive this kit directly.
#pragma once

#include "callkit/CallPipeline.h"
#include "calls/CallingKit.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace quorix::callkit {

// What the last call's media received (test media measures; devices only count frames).
struct CallStats
{
    QString callId;
    qint64 audioBlocks = 0;
    qint64 soundBlocks = 0;
    qint64 toneBlocks = 0;
    qint64 videoFrames = 0;
    // 48 kHz mono 16-bit, when recording was asked for.
    QByteArray audio;
};

struct KitConfig
{
    // ws(s)://host:port/callkit
    QUrl serviceUrl;
    MediaSource media = MediaSource::Devices;
    // The tone sent with test media, and the one looked for in what arrives.
    double toneHz = 440.0;
    double listenHz = 440.0;
    bool toneSilent = false;
    // Empty: loopback and every address of this machine (see docs/calling-kit.md).
    std::optional<QStringList> iceAddresses;
    int latencyMs = 50;
    bool keepTestFrames = false;
    // Keep what arrives of the audio (test media) for CallStats::audio.
    bool recordAudio = false;
    // How long a call survives without the service before it ends here.
    int goneMs = 10000;

    // The service's address next to the backend's WebSocket address ("…/socket.io").
    static QUrl serviceUrlFor(const QUrl &backendWebSocket);
    // QUORIX_CALL_MEDIA=test, QUORIX_CALL_ICE_ADDRESSES=a,b (or "auto" for libnice's own).
    void applyEnvironment();
    // The addresses ICE gathers on when none are configured: 127.0.0.1 and this machine's
    // IPv4 addresses.
    static QStringList defaultIceAddresses();
};

class WebRtcCallingKit : public CallingKit
{
    Q_OBJECT
    Q_PROPERTY(CallState callState READ callState NOTIFY callStateChanged)
    Q_PROPERTY(QString callId READ callId NOTIFY callStateChanged)
    Q_PROPERTY(QString peerId READ peerId NOTIFY callStateChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY callStateChanged)
    Q_PROPERTY(bool microphoneMuted READ microphoneMuted NOTIFY microphoneMutedChanged)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY cameraEnabledChanged)
    Q_PROPERTY(quorix::VideoFrames *remoteVideo READ remoteVideo NOTIFY callStateChanged)
    Q_PROPERTY(quorix::VideoFrames *localVideo READ localVideo NOTIFY callStateChanged)
    Q_PROPERTY(QString mediaProblem READ mediaProblem CONSTANT)

public:
    enum class CallState {
        Idle,
        Outgoing, // rings at the callee
        Incoming, // rings here
        Connecting,
        Connected,
    };
    Q_ENUM(CallState)

    explicit WebRtcCallingKit(KitConfig config, QObject *parent = nullptr);
    ~WebRtcCallingKit() override;

    QCoro::Task<CallingKitResult> login(qint64 sdkAppId, QString userId, QString userSig) override;
    QCoro::Task<CallingKitResult> setSelfInfo(QString nickname, QString avatar) override;
    void logout() override;

    QCoro::Task<PlacedCall> placeCall(QString calleeId, MediaType mediaType, QString userData) override;
    void accept() override;
    void reject() override;
    void hangUp() override;
    void setMicrophoneMuted(bool muted) override;
    void setCameraEnabled(bool enabled) override;

    CallState callState() const { return m_state; }
    QString callId() const { return m_call ? m_call->id : QString(); }
    QString peerId() const { return m_call ? m_call->peer : QString(); }
    bool isVideo() const { return m_call && m_call->video; }
    bool microphoneMuted() const { return m_muted; }
    bool cameraEnabled() const { return m_cameraOn; }
    VideoFrames *remoteVideo() const override;
    VideoFrames *localVideo() const override;
    // Why calls here carry no media (no GStreamer, a missing element); empty when they do.
    QString mediaProblem() const { return m_mediaProblem; }
    bool isSignedIn() const { return m_signedIn; }

    // The current call's media, for measuring (test media); null without a call or media.
    CallPipeline *pipeline() const { return m_pipeline.get(); }
    // What the media of the last call that had media received, kept when it stopped.
    const CallStats &lastCallStats() const { return m_lastStats; }

signals:
    void callStateChanged();
    void microphoneMutedChanged();
    void cameraEnabledChanged();
    // The media of the current call flows (ICE connected).
    void mediaConnected();
    // The current call's pipeline was made: connect to its measuring signals now.
    void pipelineStarted(quorix::callkit::CallPipeline *pipeline);
    // The kit's own sign-in answer or place-call answer arrived.
    void loginAnswered(const QString &code, const QString &message);
    void placeAnswered(int seq, const QString &callId, const QString &reason);
    // The connection to the service opened (true) or failed (false).
    void socketSettled(bool connected);
    // The connection to the service dropped while signed in (it is tried again).
    void serviceLost();

private:
    struct Call
    {
        QString id;
        QString peer;
        QString caller;
        QString callee;
        bool video = false;
        bool outgoing = false;
        bool answered = false;
        QString userData;
        QString failure;
        QElapsedTimer sinceAnswer;
    };

    void send(const QJsonObject &frame);
    void onText(const QString &text);
    void onIncoming(const QJsonObject &frame);
    void onAnswered(const QJsonObject &frame);
    void onSignal(const QJsonObject &frame);
    void onEnded(const QJsonObject &frame);
    void onDisconnected();
    void reconnect();
    void startMedia();
    void stopMedia();
    void setState(CallState state);
    // Ends the current call here without the service (signed out, service gone).
    void endLocally(const QString &reason);
    void emitEnd(const Call &call, const QString &reason, std::optional<double> seconds, const QString &by);
    MediaType mediaOf(const Call &call) const { return call.video ? MediaType::Video : MediaType::Audio; }

    KitConfig m_config;
    QWebSocket m_socket;
    QTimer m_ping;
    QTimer m_reconnect;
    QTimer m_goneTimer;
    bool m_signedIn = false;
    // The credentials of the sign-in, for signing in again after a dropped connection.
    qint64 m_appId = 0;
    QString m_userId;
    QString m_userSig;
    QString m_nickname;
    QString m_avatar;
    int m_seq = 0;
    struct Pending
    {
        QString callee;
        bool video = false;
        QString userData;
    };
    // Calls placed and not yet answered by the service, by their seq.
    QHash<int, Pending> m_pending;
    CallState m_state = CallState::Idle;
    std::optional<Call> m_call;
    std::unique_ptr<CallPipeline> m_pipeline;
    QPointer<VideoFrames> m_idleFrames;
    bool m_muted = false;
    bool m_cameraOn = true;
    QString m_mediaProblem;
    CallStats m_lastStats;
};

} // namespace quorix::callkit

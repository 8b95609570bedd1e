// CallPipeline: the media of one call — a webrtcbin pipeline that sends the microphone (or a
// tone) as Opus and, for video calls, the camera (or a test pattern) as VP8, and plays (or
// measures) what the other side sends. GStreamer runs it on its own threads; every callback
// is handed to this object's thread (the GUI thread) before a signal is emitted, and the
// pipeline is stopped on a worker thread so that ending a call never waits on the GUI thread.
#pragma once

#include "callkit/ToneMeter.h"
#include "calls/VideoFrames.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace quorix::callkit {

enum class MediaSource {
    Devices, // microphone, speakers and camera through the auto* elements
    Test, // a tone and a test pattern; what arrives is measured, not played
};

struct PipelineConfig
{
    bool video = false;
    // The offerer makes the first session description; the other side answers it.
    bool offerer = false;
    MediaSource source = MediaSource::Devices;
    double toneHz = 440.0;
    // The frequency looked for in what arrives.
    double listenHz = 440.0;
    // Silent until sendClick(): for measuring the audio round trip.
    bool toneSilent = false;
    // The addresses the ICE agent gathers candidates on; empty leaves it to libnice (which
    // skips loopback).
    QStringList iceAddresses;
    // The receiving jitter buffer.
    int latencyMs = 50;
    // Keep received pictures as QImages even with test media (video on screen in a test run).
    bool keepTestFrames = false;
};

class CallPipeline : public QObject
{
    Q_OBJECT

public:
    explicit CallPipeline(PipelineConfig config, QObject *parent = nullptr);
    ~CallPipeline() override;

    // The elements a pipeline of this kind needs that this machine lacks, as one line;
    // empty when all are there (and GStreamer could start).
    static QString missingElements(bool video, MediaSource source);
    // Pipelines of this process that GStreamer has not freed yet (a call's pipeline goes
    // shortly after its call).
    static int alivePipelines();

    // Builds and starts the pipeline; false with the reason when it cannot.
    bool start(QString *error);

    void setRemoteDescription(const QString &type, const QString &sdp);
    void addRemoteCandidate(int mlineIndex, const QString &candidate);

    void setMicrophoneMuted(bool muted);
    void setCameraEnabled(bool enabled);
    // A 40 ms burst of the tone (with toneSilent), e.g. to time the round trip.
    void sendClick();

    VideoFrames *remoteVideo() const { return m_remoteVideo; }
    VideoFrames *localVideo() const { return m_localVideo; }

    // What arrived so far (test media), as seen on this thread.
    const ToneMeter &receivedAudio() const { return m_received; }
    qint64 videoFramesReceived() const { return m_videoFrames; }
    // The received audio, 48 kHz mono 16-bit, when recording was asked for.
    void setRecording(bool on) { m_recording = on; }
    const QByteArray &recordedAudio() const { return m_recorded; }

signals:
    void localDescription(const QString &type, const QString &sdp);
    void localCandidate(int mlineIndex, const QString &candidate);
    void connected();
    // The first audio of the other side arrived.
    void remoteAudioStarted();
    // A block with the tone arrived after one without (test media).
    void toneOnset();
    void videoFrameReceived();
    // The pipeline cannot go on; the call should end.
    void failed(const QString &reason);

public:
    // Crosses from GStreamer's threads; implementation detail of the .cpp.
    struct Shared;

private:
    void onAudioSamples(const QByteArray &samples);
    void onFailed(const QString &reason);

    PipelineConfig m_config;
    std::shared_ptr<Shared> m_shared;
    QPointer<VideoFrames> m_remoteVideo;
    QPointer<VideoFrames> m_localVideo;
    ToneMeter m_received;
    qint64 m_videoFrames = 0;
    bool m_audioStarted = false;
    bool m_hadTone = false;
    bool m_failed = false;
    bool m_remoteSet = false;
    bool m_recording = false;
    QByteArray m_recorded;
    QList<QPair<int, QString>> m_pendingCandidates;

    friend struct Shared;
};

} // namespace quorix::callkit

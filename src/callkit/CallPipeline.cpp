/*
 * Runs one call's media through a GStreamer pipeline built around webrtcbin. start() writes the
 * pipeline as text, parses it, connects the callbacks and sets it playing; descriptions and
 * candidates then pass between webrtcbin and the owner through signals and setRemoteDescription().
 * GStreamer calls back on its own threads, so callbacks touch the Shared struct and post their
 * results to the CallPipeline's thread. Incoming streams are decoded and linked while the pipeline
 * runs. The destructor detaches the object first and leaves the slow stop to a pool thread, with
 * Shared kept alive until that is done.
 */
#include "callkit/CallPipeline.h"

#include "callkit/CallKitLog.h"
#include "callkit/GStreamerRuntime.h"
#include "calls/VideoFrames.h"

#include <QAtomicInteger>
#include <QImage>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>
#pragma pop_macro("signals")

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <cstring>
#include <mutex>

namespace quorix::callkit {

namespace {

// Both numbers lie in RTP's dynamic range, 96 to 127. Each is used twice, in the payloader and in
// the caps behind it, and the two must agree or the elements do not link.
constexpr int OpusPayload = 111;
constexpr int Vp8Payload = 96;
constexpr double ToneVolume = 0.3;

// Every pipeline gets names of its own: two calls in one process (the benchmark) must not
// find each other's echo probe.
QAtomicInteger<int> g_pipelines;
// Pipelines made and not yet finalized by GStreamer.
std::atomic<int> g_alive{0};

// Each chain is a text fragment ending in a space, because start() joins the fragments into one
// description. The names in them are looked up later: "mic" by setMicrophoneMuted(), "tone" by
// sendClick().
QString sendAudioChain(const PipelineConfig &c, const QString &probe)
{
    const QString caps = QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=%1").arg(OpusPayload);
    const QString tail = QStringLiteral("volume name=mic ! audioconvert ! opusenc ! rtpopuspay pt=%1 ! %2 ! webrtc. ")
                             .arg(OpusPayload)
                             .arg(caps);
    if (c.source == MediaSource::Test) {
        // With toneSilent the source runs at volume 0, so the stream exists and sendClick() can
        // make it audible for a moment.
        return QStringLiteral("audiotestsrc name=tone is-live=true wave=sine freq=%1 volume=%2 ! audioconvert ! "
                              "audioresample ! audio/x-raw,rate=48000,channels=1 ! ")
                   .arg(c.toneHz)
                   .arg(c.toneSilent ? 0.0 : ToneVolume)
               + tail;
    }
    // webrtcdsp cancels echo against the playback element named by probe, so the same name has to
    // reach playbackChain().
    return QStringLiteral(
               "autoaudiosrc ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
               "webrtcdsp probe=%1 ! ")
               .arg(probe)
           + tail;
}

// The valve sits before the tee, so closing it stops the sent video and the preview together. At
// 30 frames a second, keyframe-max-dist=60 means a key frame at least every two seconds, from
// which a receiver that lost data can pick up again.
QString sendVideoChain(const PipelineConfig &c)
{
    const QString source = c.source == MediaSource::Test
                               ? QStringLiteral("videotestsrc is-live=true pattern=smpte ! ")
                               : QStringLiteral("autovideosrc ! videoconvert ! videoscale ! videorate ! ");
    QString chain =
        source
        + QStringLiteral(
              "video/x-raw,width=640,height=480,framerate=30/1 ! videoconvert ! valve name=camera ! tee name=vtee "
              "vtee. ! queue ! vp8enc deadline=1 cpu-used=8 target-bitrate=800000 keyframe-max-dist=60 "
              "error-resilient=partitions ! rtpvp8pay pt=%1 ! "
              "application/x-rtp,media=video,encoding-name=VP8,payload=%1 ! webrtc. ")
              .arg(Vp8Payload);
    // The preview may lose frames: its leaky queue and the dropping appsink keep a slow preview
    // from holding up the tee and with it the encoder. BGRx is the layout imageOf() expects.
    if (c.source == MediaSource::Devices || c.keepTestFrames)
        chain += QStringLiteral("vtee. ! queue leaky=downstream max-size-buffers=2 ! videoconvert ! "
                                "video/x-raw,format=BGRx ! appsink name=localsink sync=false max-buffers=1 drop=true ");
    return chain;
}

QString playbackChain(const QString &probe)
{
    // The echo probe must exist before the canceller starts, so playback is there from the
    // beginning: silence mixed with whatever the other side sends.
    return QStringLiteral("audiotestsrc is-live=true wave=silence ! audio/x-raw,rate=48000,channels=1 ! "
                          "audiomixer name=playmix ! audioconvert ! audioresample ! webrtcechoprobe name=%1 ! "
                          "audioconvert ! audioresample ! autoaudiosink ")
        .arg(probe);
}

// Takes ownership of error and frees it, so the caller must not use its pointer afterwards. A null
// error gives "unknown error".
QString errorText(GError *error)
{
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return text;
}

} // namespace

// What the callbacks on GStreamer's threads work with. They hold it as a raw pointer, so it must
// outlive the running pipeline; the destructor's pool job sees to that by holding a shared_ptr.
struct CallPipeline::Shared
{
    PipelineConfig config;
    QString probeName;
    std::mutex mutex;
    // Guarded by mutex; null once the CallPipeline is being destroyed, after which post() drops
    // everything.
    CallPipeline *target = nullptr;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    // ICE usually reports CONNECTED and then COMPLETED; this flag makes the two into one
    // connected().
    std::atomic<bool> connectedOnce{false};
    std::atomic<bool> failedOnce{false};

    // Runs f on the CallPipeline's own thread. The lock is held until the call is queued, so the
    // destructor cannot pass its own locked step between the check of target and its use.
    template<class F>
    void post(F f)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        CallPipeline *t = target;
        // Qt drops the call if the pipeline object is gone by the time it runs.
        QMetaObject::invokeMethod(
            t, [t, f = std::move(f)]() mutable { f(t); }, Qt::QueuedConnection);
    }

    // The first reason wins. When one fault sets off others, such as an ICE failure followed by a
    // bus error, the later ones are dropped here.
    void fail(const QString &reason)
    {
        if (failedOnce.exchange(true))
            return;
        post([reason](CallPipeline *p) { p->onFailed(reason); });
    }

    // ---- callbacks on GStreamer's threads -------------------------------------------------

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        // A sync handler runs in the thread that posted the message, so stopping the pipeline from
        // here could deadlock; the failure is only passed on. As every message is dropped, none
        // pile up on the bus waiting for a reader.
        auto *s = static_cast<Shared *>(data);
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError *error = nullptr;
            gchar *debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            const QString element = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
            const QString text = errorText(error);
            qCWarning(lcCallKit).noquote()
                << "pipeline error from" << element << ":" << text << (debug ? QString::fromUtf8(debug) : QString());
            g_free(debug);
            s->fail(element + QStringLiteral(": ") + text);
            break;
        }
        case GST_MESSAGE_EOS: s->fail(QStringLiteral("the media stream ended")); break;
        default: break;
        }
        // A handler that drops a message owns it.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static void postDescription(Shared *s, GstWebRTCSessionDescription *description, const char *type)
    {
        gchar *text = gst_sdp_message_as_text(description->sdp);
        const QString sdp = QString::fromUtf8(text);
        g_free(text);
        const QString kind = QString::fromLatin1(type);
        s->post([kind, sdp](CallPipeline *p) { emit p->localDescription(kind, sdp); });
    }

    // Finishes both create-offer and create-answer; config.offerer tells which field the reply
    // holds. The handler owns the promise and must release it on each path. An unanswered promise
    // is let go without reporting a failure.
    static void onDescriptionCreated(GstPromise *promise, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
            gst_promise_unref(promise);
            return;
        }
        const GstStructure *reply = gst_promise_get_reply(promise);
        const char *type = s->config.offerer ? "offer" : "answer";
        GstWebRTCSessionDescription *description = nullptr;
        // gst_structure_get() hands out a copy of the description. That is why the promise, which
        // owns reply, can be released next, and why the copy is freed at the end.
        gst_structure_get(reply, type, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
        gst_promise_unref(promise);
        if (!description) {
            s->fail(QStringLiteral("could not create the session description"));
            return;
        }
        // With a promise of ours: webrtcbin answers a description it can no longer take (the call
        // is being torn down) through the promise, and without one that answer is never freed.
        GstPromise *set = gst_promise_new();
        g_signal_emit_by_name(s->webrtc, "set-local-description", description, set);
        gst_promise_unref(set);
        postDescription(s, description, type);
        gst_webrtc_session_description_free(description);
    }

    // Connected for the offering side alone. The answering side begins in setRemoteDescription()
    // instead, and both paths meet in onDescriptionCreated().
    static void onNegotiationNeeded(GstElement *webrtc, gpointer data)
    {
        GstPromise *promise = gst_promise_new_with_change_func(onDescriptionCreated, data, nullptr);
        g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
    }

    // create-answer may be asked for only after the remote offer has been applied, so it waits for
    // this promise rather than following set-remote-description directly.
    static void onRemoteOfferSet(GstPromise *promise, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        const bool replied = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
        gst_promise_unref(promise);
        if (!replied)
            return;
        GstPromise *answer = gst_promise_new_with_change_func(onDescriptionCreated, data, nullptr);
        g_signal_emit_by_name(s->webrtc, "create-answer", nullptr, answer);
    }

    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        // Copied at once: the string belongs to the signal emission, while the posted call runs
        // later.
        const QString text = QString::fromUtf8(candidate);
        const int index = static_cast<int>(mline);
        s->post([index, text](CallPipeline *p) { emit p->localCandidate(index, text); });
    }

    static void onIceConnectionState(GstElement *webrtc, GParamSpec *, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
        // The notification does not carry the new value, so it is read back from the element.
        // DISCONNECTED is left alone, since ICE can recover from it.
        g_object_get(webrtc, "ice-connection-state", &state, nullptr);
        if ((state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED || state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED)
            && !s->connectedOnce.exchange(true)) {
            s->post([](CallPipeline *p) { emit p->connected(); });
        } else if (state == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED) {
            s->fail(QStringLiteral("no network path to the other side (ICE failed)"));
        }
    }

    static GstFlowReturn onAudioSample(GstAppSink *sink, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        // No sample means the stream has ended or the sink is stopping.
        if (!sample)
            return GST_FLOW_EOS;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // A deep copy, because the mapped memory is no longer ours after the unmap and the
            // samples are handled on another thread.
            QByteArray bytes(reinterpret_cast<const char *>(map.data), static_cast<qsizetype>(map.size));
            gst_buffer_unmap(buffer, &map);
            s->post([bytes](CallPipeline *p) { p->onAudioSamples(bytes); });
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    // Turns a BGRx sample into a picture that owns its pixels, or a null image when caps, size or
    // data do not fit. A 640x480 frame needs 640 * 480 * 4 = 1228800 bytes; with fewer the image
    // stays null.
    static QImage imageOf(GstSample *sample)
    {
        GstCaps *caps = gst_sample_get_caps(sample);
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        int width = 0;
        int height = 0;
        if (!caps || !buffer)
            return {};
        const GstStructure *st = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(st, "width", &width);
        gst_structure_get_int(st, "height", &height);
        GstMapInfo map;
        if (width <= 0 || height <= 0 || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            return {};
        QImage image;
        // This QImage constructor only wraps the mapped memory, so copy() has to come before the
        // unmap.
        if (map.size >= static_cast<gsize>(width) * height * 4)
            image = QImage(map.data, width, height, width * 4, QImage::Format_RGB32).copy();
        gst_buffer_unmap(buffer, &map);
        return image;
    }

    static GstFlowReturn onRemoteVideoSample(GstAppSink *sink, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        // A test call that shows no pictures skips the conversion and the copy; its frames are
        // still counted and signalled.
        const bool keep = s->config.source == MediaSource::Devices || s->config.keepTestFrames;
        QImage image = keep ? imageOf(sample) : QImage();
        gst_sample_unref(sample);
        s->post([image](CallPipeline *p) {
            ++p->m_videoFrames;
            if (!image.isNull() && p->m_remoteVideo)
                p->m_remoteVideo->setFrame(image);
            emit p->videoFrameReceived();
        });
        return GST_FLOW_OK;
    }

    static GstFlowReturn onLocalVideoSample(GstAppSink *sink, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        QImage image = imageOf(sample);
        gst_sample_unref(sample);
        if (!image.isNull()) {
            s->post([image](CallPipeline *p) {
                if (p->m_localVideo)
                    p->m_localVideo->setFrame(image);
            });
        }
        return GST_FLOW_OK;
    }

    static void watchSink(GstElement *sink, GstFlowReturn (*onSample)(GstAppSink *, gpointer), Shared *s)
    {
        // Zeroed so that the callbacks not set here are null. appsink copies the struct, so a
        // local one is enough.
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, s, nullptr);
    }

    // Links a decoded stream of the other side to playback or to the meters.
    static void onDecodedPad(GstElement *, GstPad *pad, gpointer data)
    {
        // Three ways out: test audio goes to an appsink for the meters, device audio to the
        // playback mixer, and video to an appsink that feeds m_remoteVideo. Pads of other kinds
        // stay unlinked.
        auto *s = static_cast<Shared *>(data);
        // A pad may not have negotiated caps yet; the query then tells what it can produce.
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
        gst_caps_unref(caps);
        const bool audio = name.startsWith(QLatin1String("audio/"));
        const bool video = name.startsWith(QLatin1String("video/"));
        if (!audio && !video)
            return;
        const bool test = s->config.source == MediaSource::Test;
        QString description;
        if (audio && test)
            description = QStringLiteral("queue ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,"
                                         "channels=1,layout=interleaved ! appsink name=audiosink sync=false");
        else if (audio)
            description = QStringLiteral("queue ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1");
        else
            description = QStringLiteral("queue leaky=downstream max-size-buffers=4 ! videoconvert ! "
                                         "video/x-raw,format=BGRx ! appsink name=videosink sync=false max-buffers=2 "
                                         "drop=true");
        GError *error = nullptr;
        // TRUE gives the bin ghost pads for its unlinked ends: "sink" in all three cases, and
        // "src" for device audio, whose chain has no sink of its own. The lookups below rely on
        // these names.
        GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!bin) {
            s->fail(QStringLiteral("cannot play the other side's media: ") + errorText(error));
            return;
        }
        if (GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), audio ? "audiosink" : "videosink")) {
            watchSink(sink, audio ? onAudioSample : onRemoteVideoSample, s);
            gst_object_unref(sink);
        }
        gst_bin_add(GST_BIN(s->pipeline), bin);
        GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
        const bool linked = GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, sinkPad));
        gst_object_unref(sinkPad);
        if (audio && !test && linked) {
            GstElement *mixer = gst_bin_get_by_name(GST_BIN(s->pipeline), "playmix");
            // Each remote audio stream gets a mixer input of its own, beside the silence that is
            // already playing.
            GstPad *mixPad = gst_element_request_pad_simple(mixer, "sink_%u");
            GstPad *out = gst_element_get_static_pad(bin, "src");
            gst_pad_link(out, mixPad);
            gst_object_unref(out);
            gst_object_unref(mixPad);
            gst_object_unref(mixer);
        }
        // An element added to a running pipeline does not follow its state by itself. This comes
        // after the linking, so that no data meets an unlinked pad.
        gst_element_sync_state_with_parent(bin);
        if (!linked)
            s->fail(QStringLiteral("cannot link the other side's ")
                    + (audio ? QStringLiteral("audio") : QStringLiteral("video")));
    }

    static void onIncomingStream(GstElement *, GstPad *pad, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        // webrtcbin also has sink pads, for what this side sends; the other side's media leaves
        // through source pads.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        GstElement *decode = gst_element_factory_make("decodebin", nullptr);
        g_object_set(decode, "force-sw-decoders", TRUE, nullptr);
        // Connected before the decoder starts, or its first pad could be missed.
        g_signal_connect(decode, "pad-added", G_CALLBACK(onDecodedPad), s);
        gst_bin_add(GST_BIN(s->pipeline), decode);
        gst_element_sync_state_with_parent(decode);
        GstPad *sinkPad = gst_element_get_static_pad(decode, "sink");
        if (GST_PAD_LINK_FAILED(gst_pad_link(pad, sinkPad)))
            s->fail(QStringLiteral("cannot decode the other side's stream"));
        gst_object_unref(sinkPad);
    }
};

CallPipeline::CallPipeline(PipelineConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_shared(std::make_shared<Shared>())
    , m_remoteVideo(new VideoFrames(this))
    , m_localVideo(new VideoFrames(this))
    , m_received(m_config.listenHz)
{
    // A copy for GStreamer's threads, which then need not reach into this object for settings.
    m_shared->config = m_config;
    m_shared->target = this;
    m_shared->probeName = QStringLiteral("quorixprobe%1").arg(g_pipelines.fetchAndAddRelaxed(1));
}

// The order matters: target is cleared first, so callbacks still running during the stop find
// nobody to post to. An object whose start() built no pipeline has nothing more to do.
CallPipeline::~CallPipeline()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->target = nullptr;
    }
    // Stopping webrtcbin waits for its threads and the ICE agent: not on the GUI thread.
    std::shared_ptr<Shared> shared = m_shared;
    if (shared->pipeline) {
        // The captured shared_ptr keeps Shared valid while the callbacks may still run. The
        // pipeline must reach the NULL state before its last reference goes.
        QThreadPool::globalInstance()->start([shared] {
            gst_element_set_state(shared->pipeline, GST_STATE_NULL);
            if (shared->webrtc)
                gst_object_unref(shared->webrtc);
            gst_object_unref(shared->pipeline);
            shared->webrtc = nullptr;
            shared->pipeline = nullptr;
#ifdef __GLIBC__
            // What the call's buffers left free goes back to the system at once.
            malloc_trim(0);
#endif
        });
    }
}

// Can stay above zero for a while after a CallPipeline is deleted, because the stop happens on a
// pool thread and the count falls when GStreamer lets the pipeline go.
int CallPipeline::alivePipelines()
{
    return g_alive.load();
}

// Returns an empty string when all is there, otherwise text for the user, for example "missing
// GStreamer elements: vp8enc, valve". If GStreamer itself cannot be set up, that error is returned
// instead. A new element in one of the chains above belongs in these lists too.
QString CallPipeline::missingElements(bool video, MediaSource source)
{
    QString error;
    if (!GStreamerRuntime::ensure(&error))
        return error;
    QStringList needed{QStringLiteral("webrtcbin"),    QStringLiteral("nicesrc"),      QStringLiteral("dtlssrtpenc"),
                       QStringLiteral("opusenc"),      QStringLiteral("opusdec"),      QStringLiteral("rtpopuspay"),
                       QStringLiteral("rtpopusdepay"), QStringLiteral("audioconvert"), QStringLiteral("audioresample"),
                       QStringLiteral("volume"),       QStringLiteral("decodebin"),    QStringLiteral("appsink"),
                       QStringLiteral("queue"),        QStringLiteral("capsfilter")};
    if (source == MediaSource::Test)
        needed << QStringLiteral("audiotestsrc");
    else
        needed << QStringLiteral("autoaudiosrc") << QStringLiteral("autoaudiosink") << QStringLiteral("webrtcdsp")
               << QStringLiteral("webrtcechoprobe") << QStringLiteral("audiomixer") << QStringLiteral("audiotestsrc");
    if (video) {
        needed << QStringLiteral("vp8enc") << QStringLiteral("vp8dec") << QStringLiteral("rtpvp8pay")
               << QStringLiteral("rtpvp8depay") << QStringLiteral("videoconvert") << QStringLiteral("tee")
               << QStringLiteral("valve");
        needed << (source == MediaSource::Test ? QStringLiteral("videotestsrc") : QStringLiteral("autovideosrc"));
        if (source == MediaSource::Devices)
            needed << QStringLiteral("videoscale") << QStringLiteral("videorate");
    }
    QStringList missing;
    for (const QString &name : std::as_const(needed)) {
        GstElementFactory *factory = gst_element_factory_find(name.toUtf8().constData());
        if (!factory)
            missing << name;
        else
            gst_object_unref(factory);
    }
    return missing.isEmpty() ? QString()
                             : QStringLiteral("missing GStreamer elements: ") + missing.join(QLatin1String(", "));
}

// error must not be null; it is written on each false return. True means that the pipeline
// accepted the change to PLAYING, not that the call is connected: that comes later as connected()
// or failed().
bool CallPipeline::start(QString *error)
{
    const QString missing = missingElements(m_config.video, m_config.source);
    if (!missing.isEmpty()) {
        *error = missing;
        return false;
    }
    QString description =
        QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle latency=%1 ").arg(m_config.latencyMs)
        + sendAudioChain(m_config, m_shared->probeName);
    if (m_config.video)
        description += sendVideoChain(m_config);
    if (m_config.source == MediaSource::Devices)
        description += playbackChain(m_shared->probeName);

    GError *parseError = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &parseError);
    // gst_parse_launch() can return a pipeline and an error together, for a description it could
    // only partly build. Such a pipeline is refused as well, and released here because Shared does
    // not hold it yet.
    if (!pipeline || parseError) {
        *error = QStringLiteral("cannot build the call's pipeline: ") + errorText(parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    Shared *s = m_shared.get();
    s->pipeline = pipeline;
    ++g_alive;
    g_object_weak_ref(
        G_OBJECT(pipeline), [](gpointer, GObject *) { --g_alive; }, nullptr);
    // This lookup returns a reference of its own, which the destructor's job gives back.
    s->webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "webrtc");

    // libnice leaves loopback out unless told which addresses to use; two clients on one
    // machine (and the tests) need it.
    if (!m_config.iceAddresses.isEmpty()) {
        GstObject *ice = nullptr;
        g_object_get(s->webrtc, "ice-agent", &ice, nullptr);
        NiceAgent *agent = nullptr;
        // Not every ICE object need have this property, and reading a missing one would make GLib
        // print a warning.
        if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
            g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            for (const QString &address : std::as_const(m_config.iceAddresses)) {
                NiceAddress nice;
                nice_address_init(&nice);
                // Text that is not an IP address is skipped.
                if (nice_address_set_from_string(&nice, address.toLatin1().constData()))
                    nice_agent_add_local_address(agent, &nice);
            }
            g_object_unref(agent);
        } else {
            qCWarning(lcCallKit) << "the ICE agent takes no local addresses; loopback calls may not connect";
        }
        if (ice)
            gst_object_unref(ice);
    }

    GstBus *bus = gst_element_get_bus(pipeline);
    // The handler and the signals below are connected before PLAYING, because errors and
    // on-negotiation-needed can come as soon as the pipeline starts.
    gst_bus_set_sync_handler(bus, &Shared::onBusMessage, s, nullptr);
    gst_object_unref(bus);

    if (m_config.offerer)
        g_signal_connect(s->webrtc, "on-negotiation-needed", G_CALLBACK(&Shared::onNegotiationNeeded), s);
    g_signal_connect(s->webrtc, "on-ice-candidate", G_CALLBACK(&Shared::onIceCandidate), s);
    g_signal_connect(s->webrtc, "notify::ice-connection-state", G_CALLBACK(&Shared::onIceConnectionState), s);
    g_signal_connect(s->webrtc, "pad-added", G_CALLBACK(&Shared::onIncomingStream), s);
    // Present in video calls that use devices or keep their test frames; otherwise the lookup
    // gives null.
    if (GstElement *local = gst_bin_get_by_name(GST_BIN(pipeline), "localsink")) {
        Shared::watchSink(local, &Shared::onLocalVideoSample, s);
        gst_object_unref(local);
    }

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Stopped with the rest when this object goes.
        *error = QStringLiteral("the call's pipeline does not start (no microphone, camera or sound output?)");
        return false;
    }
    return true;
}

// start() must have built the pipeline first. An offer leads on to onRemoteOfferSet() and an
// answer of ours; an answer completes the exchange that onNegotiationNeeded() began.
void CallPipeline::setRemoteDescription(const QString &type, const QString &sdp)
{
    GstWebRTCSessionDescription *description = nullptr;
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray bytes = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(bytes.constData()), bytes.size(), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        onFailed(QStringLiteral("the other side's session description does not parse"));
        return;
    }
    const bool offer = type == QLatin1String("offer");
    // The type has to be the opposite of our own role. An offerer that gets "offer" compares true
    // with true, and an answerer that gets "answer" compares false with false; both are refused.
    if (offer == m_config.offerer) {
        gst_sdp_message_free(message);
        onFailed(QStringLiteral("both sides sent an ") + type);
        return;
    }
    // The description takes over message, so from here on freeing the description frees both.
    description =
        gst_webrtc_session_description_new(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    // An answer needs no reply, but gets a promise all the same (see onDescriptionCreated).
    GstPromise *promise = offer ? gst_promise_new_with_change_func(&Shared::onRemoteOfferSet, m_shared.get(), nullptr)
                                : gst_promise_new();
    g_signal_emit_by_name(m_shared->webrtc, "set-remote-description", description, promise);
    // For an offer, onRemoteOfferSet() releases the promise.
    if (!offer)
        gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
    // Set before the loop, or addRemoteCandidate() would put the waiting candidates back in the
    // queue.
    m_remoteSet = true;
    // Candidates that came before the description follow it, in their order.
    for (const auto &[index, candidate] : std::exchange(m_pendingCandidates, {}))
        addRemoteCandidate(index, candidate);
}

void CallPipeline::addRemoteCandidate(int mlineIndex, const QString &candidate)
{
    if (!m_shared->webrtc)
        return;
    // A candidate refers to a media line of the remote description, so it has to wait until there
    // is one.
    if (!m_remoteSet) {
        m_pendingCandidates.append({mlineIndex, candidate});
        return;
    }
    g_signal_emit_by_name(m_shared->webrtc, "add-ice-candidate", static_cast<guint>(mlineIndex),
                          candidate.toUtf8().constData());
}

void CallPipeline::setMicrophoneMuted(bool muted)
{
    if (!m_shared->pipeline)
        return;
    if (GstElement *mic = gst_bin_get_by_name(GST_BIN(m_shared->pipeline), "mic")) {
        // The volume element goes on passing buffers when muted, so the other side receives
        // silence rather than a stream that stops.
        g_object_set(mic, "mute", muted ? TRUE : FALSE, nullptr);
        gst_object_unref(mic);
    }
}

void CallPipeline::setCameraEnabled(bool enabled)
{
    if (!m_shared->pipeline)
        return;
    if (GstElement *valve = gst_bin_get_by_name(GST_BIN(m_shared->pipeline), "camera")) {
        g_object_set(valve, "drop", enabled ? FALSE : TRUE, nullptr);
        gst_object_unref(valve);
    }
    // With the valve shut no new frame replaces the last one, which would otherwise stay in the
    // preview.
    if (!enabled)
        m_localVideo->clear();
}

// Sounds the test tone for 40 ms, about 1920 samples at 48 kHz, and then sets the volume to 0
// whatever it was before. In a call on real devices there is no "tone" element and nothing
// happens.
void CallPipeline::sendClick()
{
    const auto setVolume = [shared = m_shared](double volume) {
        if (!shared->pipeline)
            return;
        if (GstElement *tone = gst_bin_get_by_name(GST_BIN(shared->pipeline), "tone")) {
            g_object_set(tone, "volume", volume, nullptr);
            gst_object_unref(tone);
        }
    };
    setVolume(ToneVolume);
    QTimer::singleShot(40, this, [setVolume] { setVolume(0.0); });
}

void CallPipeline::onAudioSamples(const QByteArray &samples)
{
    if (m_recording)
        m_recorded.append(samples);
    // Samples are 16-bit mono, so 1920 bytes are 960 samples, or 20 ms.
    const int finished = m_received.feed(reinterpret_cast<const qint16 *>(samples.constData()), samples.size() / 2);
    if (!m_audioStarted && m_received.samples() > 0) {
        m_audioStarted = true;
        emit remoteAudioStarted();
    }
    if (finished > 0) {
        // Judged when a block has finished, so a buffer that completes none leaves m_hadTone as it
        // was. Silence, tone, tone, silence, tone gives two onsets.
        const bool tone = m_received.lastBlockHadTone();
        if (tone && !m_hadTone)
            emit toneOnset();
        m_hadTone = tone;
    }
}

// Failures found in setRemoteDescription() come here without passing Shared::fail(), so a second
// guard is needed to emit failed() once.
void CallPipeline::onFailed(const QString &reason)
{
    if (m_failed)
        return;
    m_failed = true;
    emit failed(reason);
}

} // namespace quorix::callkit

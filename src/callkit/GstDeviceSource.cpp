/*
 * Lists the machine's microphones, cameras and audio outputs, and runs a device check: one
 * GStreamer pipeline that meters a microphone and previews a camera. Probing, building and
 * stopping are queued on a worker of one thread, so they run in call order and away from the
 * caller. The worker and GStreamer's threads hand their results to Shared, which posts them to the
 * thread of the source object, where signals are emitted and the preview is set. A generation
 * number, raised by startCheck() and stopCheck(), tells whether a queued level, picture or
 * pipeline error, or a pipeline being built, is still wanted.
 */
#include "callkit/GstDeviceSource.h"

#include "callkit/CallKitLog.h"
#include "callkit/GStreamerRuntime.h"
#include "calls/VideoFrames.h"

#include <QAtomicInteger>
#include <QImage>
#include <QMetaObject>
#include <QMutex>

#include <cmath>

#pragma push_macro("signals")
#undef signals
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#pragma pop_macro("signals")

namespace quorix::callkit {

namespace {

// Counts device-check pipelines from their wiring until the worker gives up its reference. It is
// shared by all sources in the process, each with a worker of its own, hence atomic; relaxed order
// is enough because no other data depends on it.
QAtomicInteger<int> g_alive = 0;

QList<MediaDevice> devicesOf(GstDeviceMonitor *monitor, const char *deviceClass)
{
    QList<MediaDevice> out;
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *d = devices; d; d = d->next) {
        auto *device = GST_DEVICE(d->data);
        // refresh() puts three class filters on one monitor, so the list mixes microphones,
        // outputs and cameras and has to be sorted out here.
        if (!gst_device_has_classes(device, deviceClass))
            continue;
        gchar *name = gst_device_get_display_name(device);
        const QString text = QString::fromUtf8(name);
        g_free(name);
        // Remembered by its name: the monitor's objects do not outlive a run.
        out.append({text, text});
    }
    // The list and a reference to each device belong to the caller, so both are released here.
    g_list_free_full(devices, gst_object_unref);
    return out;
}

// The element of the device named id of this class; null for none of that name.
GstElement *elementOf(const QString &id, const char *deviceClass)
{
    if (id.isEmpty())
        return nullptr;
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, deviceClass, nullptr);
    GstElement *element = nullptr;
    // This monitor is never started; asking it for devices then makes it probe for them on the
    // spot. When two devices share a name, the first that yields an element wins.
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *d = devices; d && !element; d = d->next) {
        gchar *name = gst_device_get_display_name(GST_DEVICE(d->data));
        if (QString::fromUtf8(name) == id)
            element = gst_device_create_element(GST_DEVICE(d->data), nullptr);
        g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return element;
}

} // namespace

// The state that the worker tasks and GStreamer's callbacks use instead of the source itself.
// Tasks hold it by shared_ptr; the callbacks get a bare pointer, so it has to outlive the running
// pipeline.
struct GstDeviceSource::Shared
{
    // Guards the pipeline slot, and makes comparing the generation and filling the slot one step
    // that a stopCheck() on another thread cannot split.
    QMutex lock;
    GstElement *pipeline = nullptr;
    QPointer<GstDeviceSource> owner;
    // Counted up by every start and stop of a check: what a stopped check's threads still post
    // is dropped.
    QAtomicInteger<quint64> generation = 0;
    // Out of line: GCC 12 takes the atomic read, inlined into the worker's lambda, for an
    // overflow (a false -Wstringop-overflow).
    Q_NEVER_INLINE quint64 current() const { return generation.loadAcquire(); }

    // Posts f unless the check it came from was stopped by the time it runs.
    template<typename F>
    void postOfCheck(F &&f)
    {
        // Read on the posting thread and compared again on the source's thread. A level queued at
        // generation 2 is dropped if stopCheck() has made it 3 before the event runs.
        const quint64 of = current();
        post([of, f = std::forward<F>(f)](GstDeviceSource *source) {
            if (source->checkGeneration() == of)
                f(source);
        });
    }

    template<typename F>
    void post(F &&f)
    {
        // The queued call moves f to the source's thread. Nothing here compares generations, so
        // device lists posted this way arrive even if a check was stopped meanwhile.
        QMetaObject::invokeMethod(
            owner.data(),
            [owner = owner, f = std::forward<F>(f)] {
                if (owner)
                    f(owner.data());
            },
            Qt::QueuedConnection);
    }

    // Runs on whichever thread posts the message, often a streaming thread, so it only extracts
    // values and posts them on.
    static GstBusSyncReply onBus(GstBus *, GstMessage *message, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
            const GstStructure *st = gst_message_get_structure(message);
            if (st && gst_structure_has_name(st, "level")) {
                // "rms" holds one dB value per channel; the first one is enough for a meter.
                const GValue *list = gst_structure_get_value(st, "rms");
                // Stands when no value can be read, and clamps to level 0. A reading of -45 dB
                // gives (-45 + 60) / 60 = 0.25.
                double db = -100;
                if (list && GST_VALUE_HOLDS_LIST(list) && gst_value_list_get_size(list) > 0)
                    db = g_value_get_double(gst_value_list_get_value(list, 0));
                else if (list) {
                    // GStreamer 1.22 still posts a GValueArray here.
                    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                    if (G_VALUE_TYPE(list) == g_value_array_get_type()) {
                        auto *array = static_cast<GValueArray *>(g_value_get_boxed(list));
                        if (array && array->n_values > 0)
                            db = g_value_get_double(g_value_array_get_nth(array, 0));
                    }
                    G_GNUC_END_IGNORE_DEPRECATIONS
                }
                // -60 dB and below is silence, 0 dB full scale.
                const double level = std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
                s->postOfCheck([level](GstDeviceSource *source) { emit source->levelChanged(level); });
            }
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
            if (error)
                g_error_free(error);
            s->postOfCheck([reason](GstDeviceSource *source) { emit source->checkFailed(reason); });
        }
        // Dropping a message leaves its reference with this handler, so it is released here.
        // Nothing pops the bus queue, so messages passed on would pile up there.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static GstFlowReturn onSample(GstAppSink *sink, gpointer data)
    {
        auto *s = static_cast<Shared *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        // A null sample means end of stream or a stopped sink, so the flow ends here.
        if (!sample)
            return GST_FLOW_EOS;
        QImage image;
        GstCaps *caps = gst_sample_get_caps(sample);
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        int width = 0;
        int height = 0;
        if (caps && buffer) {
            const GstStructure *st = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(st, "width", &width);
            gst_structure_get_int(st, "height", &height);
            GstMapInfo map;
            if (width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                // Four bytes a pixel: 320 x 240 needs 307200 bytes, and a smaller buffer is
                // skipped. The first QImage only borrows the mapped memory, so copy() has to
                // happen before the unmap.
                if (map.size >= static_cast<gsize>(width) * height * 4)
                    image = QImage(map.data, width, height, width * 4, QImage::Format_RGB32).copy();
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
        if (!image.isNull())
            s->postOfCheck([image](GstDeviceSource *source) {
                if (source->m_preview)
                    source->m_preview->setFrame(image);
            });
        return GST_FLOW_OK;
    }
};

GstDeviceSource::GstDeviceSource(MediaSource media, QObject *parent)
    : CallDeviceSource(parent)
    , m_media(media)
    , m_shared(std::make_shared<Shared>())
    , m_preview(new VideoFrames(this))
{
    m_shared->owner = this;
    // One thread makes the tasks run in the order queued: the old pipeline is taken down before
    // the next is built, and only one task at a time touches the slot.
    m_worker.setMaxThreadCount(1);
}

GstDeviceSource::~GstDeviceSource()
{
    // Queues the teardown, then waits for it, because the pipeline's callbacks point into Shared
    // without owning it.
    stopCheck();
    m_worker.waitForDone();
}

quint64 GstDeviceSource::checkGeneration() const
{
    return m_shared->current();
}

int GstDeviceSource::alivePipelines()
{
    return g_alive.loadRelaxed();
}

VideoFrames *GstDeviceSource::preview() const
{
    return m_preview;
}

void GstDeviceSource::refresh()
{
    const std::shared_ptr<Shared> shared = m_shared;
    m_worker.start([shared] {
        QString error;
        QList<MediaDevice> microphones;
        QList<MediaDevice> cameras;
        QList<MediaDevice> outputs;
        if (GStreamerRuntime::ensure(&error)) {
            GstDeviceMonitor *monitor = gst_device_monitor_new();
            gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
            gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
            gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
            // Started for the probe: some providers only list what they saw while running.
            const bool started = gst_device_monitor_start(monitor);
            microphones = devicesOf(monitor, "Audio/Source");
            outputs = devicesOf(monitor, "Audio/Sink");
            cameras = devicesOf(monitor, "Video/Source");
            if (started)
                gst_device_monitor_stop(monitor);
            gst_object_unref(monitor);
        }
        // If GStreamer could not start, this still reports, with three empty lists.
        shared->post([microphones, cameras, outputs](GstDeviceSource *source) {
            emit source->listed(microphones, cameras, outputs);
        });
    });
}

void GstDeviceSource::startCheck(const QString &microphoneId, const QString &cameraId)
{
    stopCheck();
    const std::shared_ptr<Shared> shared = m_shared;
    const bool test = m_media == MediaSource::Test;
    quint64 generation = 0;
    {
        QMutexLocker locked(&shared->lock);
        // fetchAndAdd returns the old value, hence the + 1. From 0, stopCheck() makes it 1 and
        // this step 2, which the task carries as its own number.
        generation = shared->generation.fetchAndAddOrdered(1) + 1;
    }
    m_worker.start([shared, test, microphoneId, cameraId, generation] {
        QString error;
        if (!GStreamerRuntime::ensure(&error)) {
            shared->post([error](GstDeviceSource *source) { emit source->checkFailed(error); });
            return;
        }
        GstElement *pipeline = gst_pipeline_new("device-check");
        GstElement *mic =
            test ? gst_element_factory_make("audiotestsrc", nullptr) : elementOf(microphoneId, "Audio/Source");
        // Reached with null when the id is empty, the device is gone or it gave no element; the
        // automatic source takes over. The camera below follows the same rule.
        if (!mic)
            mic = gst_element_factory_make("autoaudiosrc", nullptr);
        GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement *level = gst_element_factory_make("level", nullptr);
        GstElement *audioSink = gst_element_factory_make("fakesink", nullptr);
        GstElement *cam =
            test ? gst_element_factory_make("videotestsrc", nullptr) : elementOf(cameraId, "Video/Source");
        if (!cam)
            cam = gst_element_factory_make("autovideosrc", nullptr);
        GstElement *videoConvert = gst_element_factory_make("videoconvert", nullptr);
        GstElement *scale = gst_element_factory_make("videoscale", nullptr);
        GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
        GstElement *appsink = gst_element_factory_make("appsink", nullptr);
        GstElement *all[] = {mic, convert, level, audioSink, cam, videoConvert, scale, caps, appsink};
        bool complete = true;
        for (GstElement *e : all)
            complete = complete && e;
        if (!complete) {
            // The elements are not in the pipeline yet, so it would not free them; each one that
            // was made is released singly.
            for (GstElement *e : all)
                if (e)
                    gst_object_unref(e);
            gst_object_unref(pipeline);
            shared->post([](GstDeviceSource *source) {
                emit source->checkFailed(QStringLiteral("GStreamer's level or video elements are missing"));
            });
            return;
        }
        if (test) {
            g_object_set(mic, "is-live", TRUE, "wave", 0, "volume", 0.5, nullptr);
            g_object_set(cam, "is-live", TRUE, nullptr);
        }
        g_object_set(level, "interval", guint64(100 * GST_MSECOND), "post-messages", TRUE, nullptr);
        g_object_set(audioSink, "sync", TRUE, nullptr);
        GstCaps *small = gst_caps_from_string("video/x-raw,format=BGRx,width=320,height=240");
        g_object_set(caps, "caps", small, nullptr);
        gst_caps_unref(small);
        // Keeps just the newest picture and drops older ones, so a slow reader does not hold up
        // the camera. Without sync, pictures are handed over as they arrive.
        g_object_set(appsink, "emit-signals", FALSE, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Shared::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, shared.get(), nullptr);
        gst_bin_add_many(GST_BIN(pipeline), mic, convert, level, audioSink, cam, videoConvert, scale, caps, appsink,
                         nullptr);
        // Two separate branches in one pipeline. Linking comes after adding, since elements must
        // share a parent to be linked; a failure is reported further down, once the slot is
        // filled.
        const bool linked = gst_element_link_many(mic, convert, level, audioSink, nullptr)
                            && gst_element_link_many(cam, videoConvert, scale, caps, appsink, nullptr);
        GstBus *bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, &Shared::onBus, shared.get(), nullptr);
        gst_object_unref(bus);
        g_alive.fetchAndAddRelaxed(1);
        {
            QMutexLocker locked(&shared->lock);
            // A stopCheck() since this task was queued has raised the number, say from 2 to 3. The
            // pipeline was never started, so dropping the reference is enough.
            if (generation != shared->current()) {
                // Stopped while it was being made.
                locked.unlock();
                gst_object_unref(pipeline);
                g_alive.fetchAndSubRelaxed(1);
                return;
            }
            shared->pipeline = pipeline;
        }
        // The lock is released before starting, and the pointer stays valid because only a later
        // task on this same worker empties the slot. After a failure the pipeline stays there
        // until the next stopCheck().
        if (!linked || gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            qCWarning(lcCallKit).noquote() << "the device check did not start";
            shared->post([](GstDeviceSource *source) {
                emit source->checkFailed(QStringLiteral("the microphone or the camera did not start"));
            });
        }
    });
}

// Returns without waiting for the teardown, and may be called with no check running: the task then
// finds an empty slot.
void GstDeviceSource::stopCheck()
{
    const std::shared_ptr<Shared> shared = m_shared;
    {
        QMutexLocker locked(&shared->lock);
        shared->generation.fetchAndAddOrdered(1);
    }
    m_worker.start([shared] {
        GstElement *pipeline = nullptr;
        {
            QMutexLocker locked(&shared->lock);
            // Emptying the slot makes a second stop a no-op, and lets the slow state change run
            // without the lock.
            pipeline = std::exchange(shared->pipeline, nullptr);
        }
        if (!pipeline)
            return;
        // Going to NULL ends the streaming threads, and must come before the last reference is
        // dropped.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        g_alive.fetchAndSubRelaxed(1);
    });
    if (m_preview)
        m_preview->clear();
}

} // namespace quorix::callkit

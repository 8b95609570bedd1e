/*
 * Plays the ring tone through a GStreamer pipeline that runs without pause, while a timer on the
 * ringer's own thread shapes the rhythm by muting it and switching its note. start and stop queue
 * their slow work on a one-thread worker, which builds and frees the pipeline in the order asked.
 * Both sides reach the elements through Shared, under its lock. Each job posts its outcome back as
 * settled.
 */
#include "callkit/ToneRinger.h"

#include "callkit/CallKitLog.h"
#include "callkit/GStreamerRuntime.h"

#include <QAtomicInteger>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>

#pragma push_macro("signals")
#undef signals
#include <gst/gst.h>
#pragma pop_macro("signals")

namespace quorix::callkit {

namespace {

QAtomicInteger<int> g_alive = 0;

// The tone's rhythm in steps of 250 ms: two notes, then silence (one second on, two off).
constexpr int StepMs = 250;
// 12 steps of 250 ms make a 3 s ring: steps 0 to 3 sound, steps 4 to 11 are muted.
constexpr int StepsPerRing = 12;
constexpr double NoteHz[] = {660.0, 880.0};

} // namespace

// Owned jointly with the queued jobs, so it lives as long as the last of them. The lock guards the
// three element pointers; warned is touched by the worker's jobs alone, which run one at a time.
struct ToneRinger::Shared
{
    QMutex lock;
    GstElement *pipeline = nullptr;
    GstElement *source = nullptr;
    GstElement *gate = nullptr;
    bool warned = false;
};

ToneRinger::ToneRinger(QString sink, QObject *parent)
    : QObject(parent)
    , m_sink(std::move(sink))
    , m_shared(std::make_shared<Shared>())
{
    // One at a time and in order: a stop never overtakes the start it ends.
    m_worker.setMaxThreadCount(1);
    m_pattern.setInterval(StepMs);
    // Steps 0 to 3 alternate 660, 880, 660, 880 Hz. Null elements mean the pipeline is not built
    // yet or already taken down. Holding the lock while setting properties keeps a stop from
    // releasing an element in mid-use.
    connect(&m_pattern, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % StepsPerRing;
        QMutexLocker locked(&m_shared->lock);
        if (m_shared->gate)
            g_object_set(m_shared->gate, "mute", m_step >= 4, nullptr);
        if (m_shared->source && m_step < 4)
            g_object_set(m_shared->source, "freq", NoteHz[m_step % 2], nullptr);
    });
}

ToneRinger::~ToneRinger()
{
    // stop only queues the teardown; waiting for the worker makes sure it has run before the
    // members go.
    stop();
    m_worker.waitForDone();
}

int ToneRinger::alivePipelines()
{
    return g_alive.loadRelaxed();
}

void ToneRinger::start()
{
    if (m_ringing)
        return;
    m_ringing = true;
    m_step = 0;
    m_pattern.start();
    const std::shared_ptr<Shared> shared = m_shared;
    const QString sink = m_sink;
    QPointer<ToneRinger> self(this);
    m_worker.start([shared, sink, self] {
        QString error;
        bool playing = false;
        if (GStreamerRuntime::ensure(&error)) {
            const QByteArray description = "audiotestsrc name=tone wave=sine freq=660 volume=0.25 is-live=true"
                                           " ! volume name=gate ! audioconvert ! audioresample ! "
                                           + sink.toUtf8();
            GError *parseError = nullptr;
            GstElement *pipeline = gst_parse_launch(description.constData(), &parseError);
            if (parseError) {
                error = QString::fromUtf8(parseError->message);
                g_error_free(parseError);
            }
            if (pipeline) {
                g_alive.fetchAndAddRelaxed(1);
                {
                    // The lock covers the pointers only. The state change below can wait up to two
                    // seconds, and holding the lock that long would block the rhythm timer. A sink
                    // still starting after those two seconds counts as playing; a reported failure
                    // does not.
                    QMutexLocker locked(&shared->lock);
                    shared->pipeline = pipeline;
                    shared->source = gst_bin_get_by_name(GST_BIN(pipeline), "tone");
                    shared->gate = gst_bin_get_by_name(GST_BIN(pipeline), "gate");
                }
                if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                    error = QStringLiteral("the sound output did not start");
                else
                    playing =
                        gst_element_get_state(pipeline, nullptr, nullptr, 2 * GST_SECOND) != GST_STATE_CHANGE_FAILURE;
            }
        }
        if (!playing && !shared->warned) {
            shared->warned = true;
            qCWarning(lcCallKit).noquote() << "the ring tone cannot play:" << error;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, playing] {
                // stop may have been called while this job was running, so a pipeline that did
                // start is still reported as false then.
                if (self)
                    emit self->settled(playing && self->m_ringing);
            },
            Qt::QueuedConnection);
    });
}

void ToneRinger::stop()
{
    if (!m_ringing)
        return;
    m_ringing = false;
    m_pattern.stop();
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<ToneRinger> self(this);
    m_worker.start([shared, self] {
        GstElement *pipeline = nullptr;
        {
            // Taking the pointers out under the lock makes the timer see null from here on.
            // gst_bin_get_by_name returned a reference of our own for each element, hence the two
            // unrefs. The pipeline must reach the NULL state before its last reference goes.
            QMutexLocker locked(&shared->lock);
            pipeline = std::exchange(shared->pipeline, nullptr);
            if (shared->source)
                gst_object_unref(std::exchange(shared->source, nullptr));
            if (shared->gate)
                gst_object_unref(std::exchange(shared->gate, nullptr));
        }
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            g_alive.fetchAndSubRelaxed(1);
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                // If ringing began again meanwhile, the later start reports for itself and this
                // false would mislead.
                if (self && !self->m_ringing)
                    emit self->settled(false);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorix::callkit

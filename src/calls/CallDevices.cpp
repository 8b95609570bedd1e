/*
 * Holds a profile's choice of microphone, camera and output and passes what the device source
 * reports on to QML. The reports are cached in fields and announced by the matching notify signal,
 * so the getters never ask the source. Choices travel the other way: the setters go through
 * choose(), which updates the field, stores it and restarts a running check, while load() fills
 * the same fields from storage. Without a source, listing and checking do nothing, but choices are
 * still loaded and saved.
 */
#include "calls/CallDevices.h"

#include "calls/CallsLog.h"
#include "calls/VideoFrames.h"
#include "core/ModelRegistry.h"
#include "net/StorageService.h"

namespace quorix {

CallDevices::CallDevices(CallDeviceSource *source, StorageService *storage, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_storage(storage)
{
    if (!m_source)
        return;
    connect(m_source, &CallDeviceSource::listed, this,
            [this](const QList<MediaDevice> &microphones, const QList<MediaDevice> &cameras,
                   const QList<MediaDevice> &outputs) {
                m_microphones = microphones;
                m_cameras = cameras;
                m_outputs = outputs;
                emit devicesChanged();
            });
    connect(m_source, &CallDeviceSource::levelChanged, this, [this](double level) {
        m_level = level;
        emit levelChanged();
    });
    // The problem text shares its notify signal with checking. m_checking stays set after a
    // failure, so stopCheck() still reaches the source.
    connect(m_source, &CallDeviceSource::checkFailed, this, [this](const QString &reason) {
        m_problem = reason;
        emit checkingChanged();
    });
}

CallDevices *CallDevices::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<CallDevices>();
}

QObject *CallDevices::preview() const
{
    return m_source ? m_source->preview() : nullptr;
}

QVariantList CallDevices::toList(const QList<MediaDevice> &devices)
{
    // The system's default first: "" is what a profile that chose nothing keeps.
    QVariantList out{
        QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), QStringLiteral("系统默认")}}};
    for (const MediaDevice &d : devices)
        out.append(QVariantMap{{QStringLiteral("id"), d.id}, {QStringLiteral("name"), d.name}});
    return out;
}

QCoro::Task<void> CallDevices::load()
{
    if (!m_storage)
        co_return;
    QPointer<CallDevices> self(this);
    try {
        const std::optional<QString> microphone = co_await m_storage->getItem(MicrophoneKey);
        if (!self)
            co_return;
        const std::optional<QString> camera = co_await m_storage->getItem(CameraKey);
        if (!self)
            co_return;
        const std::optional<QString> output = co_await m_storage->getItem(OutputKey);
        if (!self)
            co_return;
        // Assigned only after the three reads are done, so a read that throws halfway leaves the
        // earlier choices as they were. A key that was never stored becomes "", the system's
        // default.
        m_microphone = microphone.value_or(QString());
        m_camera = camera.value_or(QString());
        m_output = output.value_or(QString());
        emit choiceChanged();
    } catch (const std::exception &e) {
        qCWarning(lcCalls).noquote() << "❌ 通话设备设置读取出错 " + QString::fromUtf8(e.what());
    }
}

void CallDevices::choose(QString &field, const QString &id, const QString &key)
{
    if (field == id)
        return;
    field = id;
    emit choiceChanged();
    // The lambda captures nothing and takes its strings by value: the write can outlast this call,
    // and a coroutine keeps its parameters in its own frame but not the captures of a temporary
    // lambda.
    if (m_storage) {
        // Not waited for; a failing write is logged by the settings store's caller here.
        [](StorageService *storage, QString k, QString value) -> QCoro::Task<void> {
            try {
                co_await storage->setItem(k, value);
            } catch (const std::exception &e) {
                qCWarning(lcCalls).noquote() << "❌ 通话设备设置保存出错 " + QString::fromUtf8(e.what());
            }
        }(m_storage, key, id);
    }
    // A check that runs follows the new choice.
    if (m_checking && key != OutputKey && m_source) {
        // The source is given only the microphone and the camera, which is why a new output
        // restarts nothing.
        m_source->stopCheck();
        m_source->startCheck(m_microphone, m_camera);
    }
}

void CallDevices::refresh()
{
    if (m_source)
        m_source->refresh();
}

void CallDevices::startCheck()
{
    if (!m_source || m_checking)
        return;
    m_checking = true;
    // Cleared before the source starts, so a failure reported from inside its startCheck() is
    // kept.
    m_problem.clear();
    emit checkingChanged();
    m_source->startCheck(m_microphone, m_camera);
}

void CallDevices::stopCheck()
{
    if (!m_source || !m_checking)
        return;
    m_checking = false;
    emit checkingChanged();
    m_source->stopCheck();
    // Reset after the source was told to stop, so a level reported during the stop does not stay
    // on the meter.
    m_level = 0;
    emit levelChanged();
}

} // namespace quorix

// GstDeviceSource: the microphones, cameras and sound outputs GStreamer's device monitor finds,
// and the check of the chosen ones: the microphone through a level element (its loudness ten
// times a second), the camera into a small picture. With test media the check uses a tone and
// a test pattern instead, so that it can be tried and tested on a machine without devices.
// GStreamer's blocking calls run on a worker of their own.
#pragma once

#include "callkit/CallPipeline.h"
#include "calls/CallDeviceSource.h"

#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace quorix::callkit {

class GstDeviceSource : public CallDeviceSource
{
    Q_OBJECT

public:
    explicit GstDeviceSource(MediaSource media = MediaSource::Devices, QObject *parent = nullptr);
    ~GstDeviceSource() override;

    void refresh() override;
    void startCheck(const QString &microphoneId, const QString &cameraId) override;
    void stopCheck() override;
    VideoFrames *preview() const override;

    // Check pipelines made and not yet freed, in the whole process.
    static int alivePipelines();

private:
    // Which check is current (see Shared::postOfCheck).
    quint64 checkGeneration() const;
    struct Shared;
    MediaSource m_media;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_worker;
    QPointer<VideoFrames> m_preview;
};

} // namespace quorix::callkit

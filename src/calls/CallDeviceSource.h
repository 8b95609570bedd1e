// CallDeviceSource: the machine's microphones, cameras and sound outputs as the call settings
// panel needs them — listed from the system, and a check of the chosen ones before a call (the
// microphone's level, the camera's picture). The program's is GStreamer's device monitor
// (callkit/GstDeviceSource); without the calling kit there is none, and tests use their own.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace quorix {

class VideoFrames;

struct MediaDevice
{
    QString id; // what the choice is remembered by
    QString name; // what the user reads
};

class CallDeviceSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Lists the devices again; listed() follows (on the GUI thread).
    virtual void refresh() = 0;
    // Starts the check of these devices ("" for the system's default): levelChanged() and the
    // preview's frames follow until stopCheck().
    virtual void startCheck(const QString &microphoneId, const QString &cameraId) = 0;
    virtual void stopCheck() = 0;
    // The camera's picture during the check.
    virtual VideoFrames *preview() const = 0;

signals:
    void listed(const QList<quorix::MediaDevice> &microphones, const QList<quorix::MediaDevice> &cameras,
                const QList<quorix::MediaDevice> &outputs);
    // The microphone's loudness, 0 (silence) to 1.
    void levelChanged(double level);
    // The check cannot run (no such device, no GStreamer element): said in words.
    void checkFailed(const QString &reason);
};

} // namespace quorix

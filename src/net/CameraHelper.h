// CameraHelper: the state of a photo capture. The desktop window never opens a camera; the
// chat model only calls releaseCamera() when it closes, so this holds no device.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class CameraHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("CameraHelper comes from the registry")
    Q_PROPERTY(bool cameraReady READ cameraReady NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(QString recordingTime READ recordingTime NOTIFY changed)

public:
    explicit CameraHelper(QObject *parent = nullptr);

    bool cameraReady() const { return m_cameraReady; }
    bool recording() const { return m_recording; }
    QString recordingTime() const { return m_recordingTime; }

    Q_INVOKABLE void releaseCamera();

signals:
    void changed();

private:
    bool m_cameraReady = false;
    bool m_recording = false;
    QString m_recordingTime = QStringLiteral("00:00");
};

} // namespace quorix

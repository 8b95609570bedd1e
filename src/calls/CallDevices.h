// CallDevices: the call settings of the signed-in profile — which microphone, camera and sound
// output calls use ("" for the system's default), chosen from what the system lists and kept
// in the profile's settings, and the check of them before a call (a level meter and a camera
// preview). One instance for the whole run.
//
// QML: every property and Q_INVOKABLE below.
#pragma once

#include "calls/CallDeviceSource.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace quorix {

class StorageService;

class CallDevices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Lists of {id, name}, the system's default ("" / "系统默认") first.
    Q_PROPERTY(QVariantList microphones READ microphones NOTIFY devicesChanged)
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY devicesChanged)
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY devicesChanged)
    Q_PROPERTY(QString microphone READ microphone WRITE setMicrophone NOTIFY choiceChanged)
    Q_PROPERTY(QString camera READ camera WRITE setCamera NOTIFY choiceChanged)
    Q_PROPERTY(QString output READ output WRITE setOutput NOTIFY choiceChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY checkingChanged)
    Q_PROPERTY(QObject *preview READ preview CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)

public:
    static inline const QString MicrophoneKey = QStringLiteral("callMicrophone");
    static inline const QString CameraKey = QStringLiteral("callCamera");
    static inline const QString OutputKey = QStringLiteral("callOutput");

    // source: not owned, may be null (no devices can be listed); storage: the profile's settings.
    CallDevices(CallDeviceSource *source, StorageService *storage, QObject *parent = nullptr);
    static CallDevices *create(QQmlEngine *, QJSEngine *);

    QVariantList microphones() const { return toList(m_microphones); }
    QVariantList cameras() const { return toList(m_cameras); }
    QVariantList outputs() const { return toList(m_outputs); }
    QString microphone() const { return m_microphone; }
    QString camera() const { return m_camera; }
    QString output() const { return m_output; }
    void setMicrophone(const QString &id) { choose(m_microphone, id, MicrophoneKey); }
    void setCamera(const QString &id) { choose(m_camera, id, CameraKey); }
    void setOutput(const QString &id) { choose(m_output, id, OutputKey); }
    double level() const { return m_level; }
    bool checking() const { return m_checking; }
    QString problem() const { return m_problem; }
    QObject *preview() const;
    bool available() const { return m_source != nullptr; }

    // Reads the profile's choices (after sign-in, when the settings are the profile's).
    QCoro::Task<void> load();
    Q_INVOKABLE void refresh();
    // The panel opens and closes: the check runs while it is open.
    Q_INVOKABLE void startCheck();
    Q_INVOKABLE void stopCheck();

signals:
    void devicesChanged();
    void choiceChanged();
    void levelChanged();
    void checkingChanged();

private:
    static QVariantList toList(const QList<MediaDevice> &devices);
    void choose(QString &field, const QString &id, const QString &key);

    QPointer<CallDeviceSource> m_source;
    StorageService *m_storage;
    QList<MediaDevice> m_microphones;
    QList<MediaDevice> m_cameras;
    QList<MediaDevice> m_outputs;
    QString m_microphone;
    QString m_camera;
    QString m_output;
    double m_level = 0;
    bool m_checking = false;
    QString m_problem;
};

} // namespace quorix

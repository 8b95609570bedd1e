// CallScreenModel: the one call the window shows — who rings or is rung, how far the call is
// (ringing here, ringing there, talking, just ended), the running time, the microphone and
// camera switches and the pictures. It follows the calling kit's events for the call it
// shows and ignores those of any other (a busy notice of a second caller, an old call's late
// end); the operations act on the kit. One instance for the whole run.
//
// QML: every property and Q_INVOKABLE below; the call windows draw `phase`.
#pragma once

#include "calls/CallingKit.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quorix {

class CallingModel;
class CallRinger;
class VideoFrames;
namespace store {
class LocalStoreManager;
}

class CallScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool video READ video NOTIFY phaseChanged)
    Q_PROPERTY(bool outgoing READ outgoing NOTIFY phaseChanged)
    Q_PROPERTY(QString peerName READ peerName NOTIFY phaseChanged)
    Q_PROPERTY(QString peerAvatar READ peerAvatar NOTIFY phaseChanged)
    Q_PROPERTY(QString peerMobile READ peerMobile NOTIFY phaseChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(bool microphoneMuted READ microphoneMuted NOTIFY microphoneMutedChanged)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY cameraOnChanged)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY collapsedChanged)
    // Set by the call window: it is the active window (the user sees it in front).
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)
    // The pictures (VideoFrames) as plain objects: what includes this header needs no GUI.
    Q_PROPERTY(QObject *remoteVideo READ remoteVideoObject NOTIFY videoChanged)
    Q_PROPERTY(QObject *localVideo READ localVideoObject NOTIFY videoChanged)

public:
    // Idle: no call. Incoming: rings here. Outgoing: rings at the other side (or is being
    // placed). InCall: answered. Ended: over, the reason said in statusText for a moment.
    enum class Phase { Idle, Incoming, Outgoing, InCall, Ended };
    Q_ENUM(Phase)

    // How long an ended call's reason stays on screen.
    static constexpr int EndedShownMs = 2000;
    // How long a ringing call's window may stay out of front before a notification says it.
    static constexpr int UnseenAfterMs = 800;

    // kit, calling and store are not owned and must outlive the model.
    CallScreenModel(CallingKit *kit, CallingModel *calling, store::LocalStoreManager *store, QObject *parent = nullptr);
    static CallScreenModel *create(QQmlEngine *, QJSEngine *);
    // The ring tone of an incoming call; not owned; null: silent.
    void setRinger(CallRinger *ringer) { m_ringer = ringer; }

    Phase phase() const { return m_phase; }
    bool video() const { return m_video; }
    bool outgoing() const { return m_outgoing; }
    QString peerName() const { return m_peerName; }
    QString peerAvatar() const { return m_peerAvatar; }
    QString peerMobile() const { return m_peerMobile; }
    QString callId() const { return m_callId; }
    QString statusText() const { return m_statusText; }
    int elapsedSeconds() const;
    QString elapsedText() const { return formatElapsed(elapsedSeconds()); }
    bool microphoneMuted() const { return m_muted; }
    bool cameraOn() const { return m_cameraOn; }
    bool collapsed() const { return m_collapsed; }
    VideoFrames *remoteVideo() const;
    VideoFrames *localVideo() const;
    QObject *remoteVideoObject() const;
    QObject *localVideoObject() const;
    // Whether the ring tone plays now.
    bool ringing() const { return m_ringing; }

    // Calls a friend by mobile; nothing while another call is shown.
    Q_INVOKABLE void callFriend(const QString &mobile, bool video);
    // Calls the friend of a one-to-one chat.
    Q_INVOKABLE void callChat(const QString &chatGroupId, bool video);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void reject();
    // Cancels a call ringing there, rejects one ringing here, ends one going on.
    Q_INVOKABLE void hangUp();
    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleCamera();
    // The call window closes into the floating bar (true) or opens again from it.
    Q_INVOKABLE void setCollapsed(bool collapsed);
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);
    // From a notification of the call callId: act only while that call still rings here.
    void acceptCall(const QString &callId);
    void rejectCall(const QString &callId);
    // Brings the window of the shown call up (out of the floating bar too).
    void showWindow();

    // "00:05"; "1:02:03" from an hour on (the call lines' clock).
    static QString formatElapsed(int seconds);

signals:
    void phaseChanged();
    void statusTextChanged();
    void elapsedChanged();
    void microphoneMutedChanged();
    void cameraOnChanged();
    void collapsedChanged();
    void videoChanged();
    // A call started ringing here (the window shows itself; a notification may follow).
    void incomingRang();
    void windowActiveChanged();
    // The window should come to the front.
    void windowRequested();
    // The call rings here and its window has not come to the front: a notification says it.
    void ringingUnseen(const QString &callId, const QString &name, bool video);
    // The call stopped ringing here (answered, rejected, over).
    void ringingEnded(const QString &callId);
    // A call rang here and was not answered (the caller gave up, or nobody answered).
    void missedCall(const QString &chatGroupId, const QString &name, bool video);

private:
    QCoro::Task<void> place(QString mobile, bool video);
    void onIncoming(const QString &callId, const QString &callerId, CallingKit::MediaType type);
    void onPlaced(const QString &callId);
    void onBegan(const QString &callId);
    // An end event of callId: the text said (empty: the window closes at once).
    void onEnd(const QString &callId, const QString &outgoingText, const QString &incomingText);
    bool concerns(const QString &callId) const;
    void setPeer(const QString &mobile);
    void setPhase(Phase phase);
    void setStatus(const QString &text);
    void finish(const QString &text);
    void scheduleTick();
    void updateRinging();
    void resetSwitches();

    QPointer<CallingKit> m_kit;
    QPointer<CallingModel> m_calling;
    QPointer<store::LocalStoreManager> m_store;
    CallRinger *m_ringer = nullptr;
    Phase m_phase = Phase::Idle;
    bool m_video = false;
    bool m_outgoing = false;
    QString m_callId;
    QString m_peerName;
    QString m_peerAvatar;
    QString m_peerMobile;
    QString m_peerChat;
    QString m_statusText;
    qint64 m_beganMs = 0;
    int m_endedSeconds = 0;
    bool m_muted = false;
    bool m_cameraOn = true;
    bool m_collapsed = false;
    bool m_ringing = false;
    bool m_windowActive = false;
    // The call that rings here now, for ringingEnded.
    QString m_ringingCall;
    // Counted up by every call shown, so that a timer or an answer of an earlier call does
    // nothing to this one.
    quint64 m_generation = 0;
};

} // namespace quorix

// CallingKit: the outside calling component (signalling, media and its own call screens) as
// the program uses it — sign in and out, give it the user's name and avatar, and hear its
// six call events. An adapter over a real kit implements this; UnavailableCallingKit stands
// in when none is installed, and tests use a recording kit. docs/calling-kit.md tells how a
// real kit plugs in.
//
// The events are Qt signals of the kit object and must be emitted on the GUI thread.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

namespace quorix {

class VideoFrames;

// A kit operation's outcome: an empty code is success; otherwise code and message are the
// kit's own.
struct CallingKitResult
{
    QString code;
    QString message;

    bool succeeded() const { return code.isEmpty(); }
};

// A call placed: the kit's outcome and, on success, the call's id.
struct PlacedCall
{
    CallingKitResult result;
    QString callId;
};

class CallingKit : public QObject
{
    Q_OBJECT

public:
    enum class MediaType { Unknown, Audio, Video };
    Q_ENUM(MediaType)
    enum class Role { None, Caller, Called };
    Q_ENUM(Role)

    using QObject::QObject;

    // userId is the kit's user name for the signed-in user; userSig the signature the
    // server issued for it. May throw; the caller logs.
    virtual QCoro::Task<CallingKitResult> login(qint64 sdkAppId, QString userId, QString userSig) = 0;
    // The name and avatar others see on the kit's call screens. May throw.
    virtual QCoro::Task<CallingKitResult> setSelfInfo(QString nickname, QString avatar) = 0;
    // Started, not waited for. May throw.
    virtual void logout() = 0;

    // Operations of a kit that also places calls; a kit that only receives keeps these
    // defaults. calleeId is the callee's kit user id; userData travels with the call to the
    // callee (the id of the call's chat message).
    virtual QCoro::Task<PlacedCall> placeCall(QString calleeId, MediaType mediaType, QString userData);
    // The call that rings here.
    virtual void accept() { }
    virtual void reject() { }
    // Ends the current call: cancels it while it rings at the callee, rejects it while it
    // rings here, hangs up once answered.
    virtual void hangUp() { }
    virtual void setMicrophoneMuted(bool) { }
    virtual void setCameraEnabled(bool) { }
    // The pictures of the current call: the other side's and this camera's (null for a kit
    // that shows none). They change with videoChanged.
    virtual VideoFrames *remoteVideo() const { return nullptr; }
    virtual VideoFrames *localVideo() const { return nullptr; }

    // Texts of the log lines.
    static QString mediaTypeText(MediaType type);
    static QString roleText(Role role);

signals:
    // Every event names its call (callId; empty when a kit cannot tell), so that two calls in
    // quick succession each change their own record.
    //
    // Someone calls this user; the kit shows its incoming-call screen itself.
    void incomingCall(const QString &callId, const QString &callerId, const QStringList &calleeIds,
                      const QString &groupId, quorix::CallingKit::MediaType mediaType, const QString &userData);
    // The kit's service took a call this user placed: it rings at the callee now. Comes
    // before any other event of that call.
    void callPlaced(const QString &callId, const QString &calleeId, quorix::CallingKit::MediaType mediaType,
                    const QString &userData);
    // The caller hung up before the call was answered.
    void callCancelled(const QString &callId, const QString &callerId);
    void callBegan(const QString &callId, const QString &roomId, quorix::CallingKit::MediaType mediaType,
                   quorix::CallingKit::Role role);
    void callEnded(const QString &callId, const QString &roomId, quorix::CallingKit::MediaType mediaType,
                   quorix::CallingKit::Role role, double totalSeconds);
    // The other side rejected this user's call.
    void userRejected(const QString &callId, const QString &userId);
    // The other side did not answer this user's call.
    void userNoResponse(const QString &callId, const QString &userId);
    // The callee was in another call.
    void userLineBusy(const QString &callId, const QString &userId);
    // The call's media failed; the call ends (callEnded or another end event follows).
    void callFailed(const QString &callId, const QString &reason);
    // remoteVideo or localVideo is another object now.
    void videoChanged();
};

} // namespace quorix

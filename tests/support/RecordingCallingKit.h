// RecordingCallingKit: a calling kit for tests — records every sign-in, set-info and
// sign-out with its arguments, answers with scripted results (or throws a scripted error),
// and emits the six call events on demand.
#pragma once

#include "calls/CallingKit.h"

#include <QCoroSignal>

#include <optional>
#include <stdexcept>

namespace quorix::test {

// Each override notes its arguments before it looks at the script, so a call that throws or is
// still waiting is on record too. The scripted answers are plain fields read during the call, and
// they keep their value from one call to the next until the test changes them.
class RecordingCallingKit : public CallingKit
{
    Q_OBJECT

public:
    struct Login
    {
        qint64 sdkAppId = 0;
        QString userId;
        QString userSig;
    };
    struct SelfInfo
    {
        QString nickname;
        QString avatar;
    };

    QList<Login> logins;
    QList<SelfInfo> selfInfos;
    int logouts = 0;

    CallingKitResult loginResult;
    // Any value here, even an empty string, makes the sign-in throw, and it wins over loginResult.
    // Both are read after the hold, so a test may still choose the outcome while a sign-in is
    // waiting.
    std::optional<QString> loginError;
    CallingKitResult selfInfoResult;
    std::optional<QString> selfInfoError;
    std::optional<QString> logoutError;

    using CallingKit::CallingKit;

    // While true, a sign-in waits for releaseLogin().
    bool holdLogin = false;
    // Wakes every sign-in waiting at that moment. The signal is not remembered: released before a
    // sign-in has started, it does nothing, and that sign-in then waits for another release.
    // holdLogin itself stays as it was.
    void releaseLogin() { emit loginReleased(); }

    // The arguments are taken by value because the coroutine may be suspended: its frame then
    // holds copies that outlive the caller's strings.
    QCoro::Task<CallingKitResult> login(qint64 sdkAppId, QString userId, QString userSig) override
    {
        logins.append({sdkAppId, userId, userSig});
        if (holdLogin)
            co_await qCoro(this, &RecordingCallingKit::loginReleased);
        // Thrown inside a coroutine, the error is kept in the task and reaches whoever awaits it,
        // not the line that merely made the call.
        if (loginError)
            throw std::runtime_error(loginError->toStdString());
        co_return loginResult;
    }

    QCoro::Task<CallingKitResult> setSelfInfo(QString nickname, QString avatar) override
    {
        selfInfos.append({nickname, avatar});
        if (selfInfoError)
            throw std::runtime_error(selfInfoError->toStdString());
        co_return selfInfoResult;
    }

    // Not a coroutine, so the scripted error goes straight to the caller. The count has already
    // gone up by then.
    void logout() override
    {
        ++logouts;
        if (logoutError)
            throw std::runtime_error(logoutError->toStdString());
    }

    // The argument a test nearly always gives comes first and the rest have defaults, so the order
    // differs from the signal's, which starts with the call id. The other emit helpers do the
    // same.
    void emitIncomingCall(const QString &callerId, const QStringList &calleeIds = {}, const QString &groupId = {},
                          MediaType type = MediaType::Audio, const QString &userData = {}, const QString &callId = {})
    {
        emit incomingCall(callId, callerId, calleeIds, groupId, type, userData);
    }
    void emitCallCancelled(const QString &callerId, const QString &callId = {})
    {
        emit callCancelled(callId, callerId);
    }
    void emitCallBegan(const QString &roomId, MediaType type = MediaType::Audio, Role role = Role::Called,
                       const QString &callId = {})
    {
        emit callBegan(callId, roomId, type, role);
    }
    void emitCallEnded(double totalSeconds, const QString &roomId = QStringLiteral("room"),
                       MediaType type = MediaType::Audio, Role role = Role::Called, const QString &callId = {})
    {
        emit callEnded(callId, roomId, type, role, totalSeconds);
    }
    void emitUserRejected(const QString &userId, const QString &callId = {}) { emit userRejected(callId, userId); }
    void emitUserNoResponse(const QString &userId, const QString &callId = {}) { emit userNoResponse(callId, userId); }
    void emitUserLineBusy(const QString &userId, const QString &callId = {}) { emit userLineBusy(callId, userId); }

    struct Placed
    {
        QString calleeId;
        MediaType mediaType = MediaType::Unknown;
        QString userData;
    };
    QList<Placed> placedCalls;
    // Handed back for each placed call.
    PlacedCall placeCallResult{{}, QStringLiteral("call-1")};

    QCoro::Task<PlacedCall> placeCall(QString calleeId, MediaType mediaType, QString userData) override
    {
        placedCalls.append({calleeId, mediaType, userData});
        // Emitted before the result is returned, so slots connected directly have run by the time
        // the caller sees the answer. A scripted failure emits nothing, yet the attempt stays in
        // placedCalls.
        if (placeCallResult.result.succeeded())
            emit callPlaced(placeCallResult.callId, calleeId, mediaType, userData);
        co_return placeCallResult;
    }

    // The operations on the current call, in order: "accept", "reject", "hangUp", "mute",
    // "unmute", "cameraOn", "cameraOff".
    QStringList actions;
    void accept() override { actions << QStringLiteral("accept"); }
    void reject() override { actions << QStringLiteral("reject"); }
    void hangUp() override { actions << QStringLiteral("hangUp"); }
    void setMicrophoneMuted(bool muted) override
    {
        actions << (muted ? QStringLiteral("mute") : QStringLiteral("unmute"));
    }
    void setCameraEnabled(bool on) override
    {
        actions << (on ? QStringLiteral("cameraOn") : QStringLiteral("cameraOff"));
    }
    // Pictures the screens draw; set by a test.
    VideoFrames *remote = nullptr;
    VideoFrames *local = nullptr;
    // Null until a test sets the pointer; the kit hands it out as it is and never deletes it.
    VideoFrames *remoteVideo() const override { return remote; }
    VideoFrames *localVideo() const override { return local; }

signals:
    void loginReleased();
};

} // namespace quorix::test

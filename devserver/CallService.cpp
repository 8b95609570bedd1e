/*
 * Runs call signalling over web sockets: adopt ties a socket to a session, onFrame reads its
 * frames and passes them to the handlers, and end closes a call whichever way it finished. Four
 * maps hold the shared state: sockets to sessions, signed-in users to sockets, ids to calls, and
 * users to the id of their call. They must stay in step, so calls are removed through end, which
 * also tells both sides and completes the kit_calls row. Timers cover silence, unanswered ringing
 * and lost connections.
 */
#include "CallService.h"

#include "Database.h"
#include "KitSigner.h"
#include "Users.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcCalls, "quorix.devserver.calls")

namespace {
// Counted in UTF-16 units, as QString sizes are; onCall refuses longer text instead of cutting it.
constexpr int kMaxUserData = 1024;

QString text(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toString();
}

// Timers here often end the very thing that owns them from their own timeout,
// so they go with deleteLater rather than at once.
std::shared_ptr<QTimer> makeTimer(int intervalMs) {
    // The deleter stops the timer first, so dropping the last reference cancels a pending timeout
    // even though the object lives on until the event loop runs.
    std::shared_ptr<QTimer> timer(new QTimer, [](QTimer *t) {
        t->stop();
        t->deleteLater();
    });
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}
} // namespace

// What one socket knows about its user. A userId of 0 means not signed in, and both onFrame and
// onDisconnected go by that.
struct CallService::Session {
    qint64 userId = 0;
    QString kitId;
    QString nickname;
    QString avatar;
    std::shared_ptr<QTimer> idle;
};

// One call from onCall until end, owned by m_calls. Names are copied in, so a later setSelfInfo
// does not alter a call under way. ring is null for a busy callee and again after the answer.
struct CallService::Call {
    QString id;
    qint64 caller = 0;
    qint64 callee = 0;
    QString callerKit;
    QString calleeKit;
    QString callerName;
    QString callerAvatar;
    QString media;
    QString userData;
    bool answered = false;
    qint64 answeredMs = 0;
    std::shared_ptr<QTimer> ring;
    // Running while that side has no connection.
    QHash<qint64, std::shared_ptr<QTimer>> gone;

    qint64 other(qint64 userId) const { return userId == caller ? callee : caller; }
};

CallService::CallService(Database &db, Users &users, const KitSigner &signer, Timeouts timeouts,
                         QObject *parent)
    : QObject(parent), m_db(db), m_users(users), m_signer(signer), m_timeouts(timeouts) {}

CallService::~CallService() = default;

void CallService::adopt(QWebSocket *socket) {
    socket->setParent(this);
    // A message may be split over several frames, so both limits are needed to cap it at 64 KiB.
    socket->setMaxAllowedIncomingFrameSize(kMaxFrame);
    socket->setMaxAllowedIncomingMessageSize(kMaxFrame);
    auto session = std::make_shared<Session>();
    // A kit pings every few seconds; a connection that stays silent much longer is
    // dropped, and its calls then get the usual time to come back.
    session->idle = makeTimer(kIdleMs);
    // abort closes at once, without a closing handshake that a dead peer could not answer;
    // onDisconnected then does the clean-up.
    connect(session->idle.get(), &QTimer::timeout, socket, [socket] {
        qCInfo(lcCalls) << "dropping a silent kit connection";
        socket->abort();
    });
    session->idle->start();
    m_sessions.insert(socket, session);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &t) { onFrame(socket, t.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray &b) { onFrame(socket, b); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
}

void CallService::sendTo(QWebSocket *socket, const QJsonObject &frame) {
    if (socket)
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// A user who is not online has no entry, so the lookup gives null and the frame is dropped, not
// queued.
void CallService::send(qint64 userId, const QJsonObject &frame) {
    sendTo(m_online.value(userId), frame);
}

CallService::Call *CallService::callOf(qint64 userId) const {
    const QString id = m_callOfUser.value(userId);
    return id.isEmpty() ? nullptr : m_calls.value(id).get();
}

// A missing callId reads as an empty string, which matches no call because ids come from QUuid.
CallService::Call *CallService::ownCall(qint64 userId, const QJsonObject &frame) const {
    Call *call = m_calls.value(text(frame, "callId")).get();
    // Nobody acts on a call that is not theirs.
    if (!call || (call->caller != userId && call->callee != userId))
        return nullptr;
    return call;
}

void CallService::onFrame(QWebSocket *socket, const QByteArray &bytes) {
    const std::shared_ptr<Session> session = m_sessions.value(socket);
    if (!session)
        return;
    // Starting a running timer restarts it, so whatever arrives counts as a sign of life. Bad JSON
    // becomes an empty type: before sign-in that closes the connection, afterwards it is ignored.
    session->idle->start();
    const QJsonObject frame = QJsonDocument::fromJson(bytes).object();
    const QString type = text(frame, "type");
    if (type == QLatin1String("ping")) {
        sendTo(socket, {{QStringLiteral("type"), QStringLiteral("pong")}});
        return;
    }
    if (session->userId == 0) {
        if (type == QLatin1String("login"))
            onLogin(socket, frame);
        else
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("sign in first"));
        return;
    }
    const qint64 me = session->userId;
    if (type == QLatin1String("setSelfInfo")) {
        // Kept in the session alone: the users table is untouched, and the next login sets both
        // from there again. Overlong values are cut, not refused.
        session->nickname = text(frame, "nickname").left(64);
        session->avatar = text(frame, "avatar").left(1024);
        sendTo(socket, {{QStringLiteral("type"), type},
                        {QStringLiteral("code"), QString()},
                        {QStringLiteral("message"), QStringLiteral("ok")}});
    } else if (type == QLatin1String("call")) {
        onCall(me, frame);
    } else if (type == QLatin1String("logout")) {
        // Must come while the user is still in m_online, so that this kit gets the ended frame
        // too. With userId back at 0, the later onDisconnected starts no grace timer.
        leave(me, QStringLiteral("gone"));
        m_online.remove(me);
        session->userId = 0;
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("signed out"));
    } else if (Call *call = ownCall(me, frame)) {
        // Side and state decide what is allowed: a caller cannot accept, and an answered call
        // cannot be rejected. Frames that do not fit are dropped without a reply. A hangup during
        // ringing counts as cancelled from the caller and rejected from the callee.
        const bool isCaller = call->caller == me;
        if (type == QLatin1String("accept") && !isCaller && !call->answered)
            onAccept(me, *call);
        else if (type == QLatin1String("reject") && !isCaller && !call->answered)
            end(call->id, QStringLiteral("rejected"), me);
        else if (type == QLatin1String("cancel") && isCaller && !call->answered)
            end(call->id, QStringLiteral("cancelled"), me);
        else if (type == QLatin1String("hangup"))
            end(call->id,
                call->answered ? QStringLiteral("hangup")
                : isCaller     ? QStringLiteral("cancelled")
                               : QStringLiteral("rejected"),
                me);
        else if (type == QLatin1String("signal"))
            onSignal(me, *call, frame);
    }
}

// Checks application, user and signature in that order; an empty code afterwards means all three
// passed. The session is then bound to the user, and a call still waiting for this user is picked
// up again.
void CallService::onLogin(QWebSocket *socket, const QJsonObject &frame) {
    const QString kitId = text(frame, "userId");
    const qint64 appId = frame.value(QStringLiteral("sdkAppId")).toInteger();
    const QString signature = text(frame, "userSig");
    // Splits at the last underscore, so "555_42" gives mobile 555 and id 42. With no underscore,
    // or one at the very start, idOk stays false and the user stays empty.
    const qsizetype underscore = kitId.lastIndexOf(QLatin1Char('_'));
    bool idOk = false;
    const qint64 userId = underscore > 0 ? kitId.mid(underscore + 1).toLongLong(&idOk) : 0;
    const QVariantMap user = idOk ? m_users.find(userId) : QVariantMap();

    QString code;
    QString message;
    if (appId != KitSigner::kAppId) {
        code = QStringLiteral("bad-app");
        message = QStringLiteral("unknown application id");
    } else if (user.isEmpty() || user.value(QStringLiteral("mobile")).toString() != kitId.left(underscore)) {
        code = QStringLiteral("bad-user");
        message = QStringLiteral("unknown kit user");
    } else {
        switch (m_signer.check(appId, kitId, signature, QDateTime::currentSecsSinceEpoch())) {
        case KitSigner::Check::Valid:
            break;
        case KitSigner::Check::Expired:
            code = QStringLiteral("expired-signature");
            message = QStringLiteral("the signature has expired");
            break;
        case KitSigner::Check::Malformed:
        case KitSigner::Check::Forged:
            code = QStringLiteral("bad-signature");
            message = QStringLiteral("the signature does not match");
            break;
        }
    }
    if (!code.isEmpty()) {
        qCInfo(lcCalls) << "refused kit sign-in of" << kitId << code;
        sendTo(socket, {{QStringLiteral("type"), QStringLiteral("login")},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("message"), message}});
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, message);
        return;
    }

    const std::shared_ptr<Session> session = m_sessions.value(socket);
    session->userId = userId;
    session->kitId = kitId;
    session->nickname = user.value(QStringLiteral("user_name")).toString();
    session->avatar = user.value(QStringLiteral("avatar")).toString();
    if (QWebSocket *old = m_online.value(userId); old && old != socket) {
        // The newer sign-in takes over; the old connection must not end its calls.
        if (const std::shared_ptr<Session> previous = m_sessions.value(old))
            previous->userId = 0;
        // The old session's userId is already 0 here, so onDisconnected returns early for that
        // socket and leaves the new m_online entry alone.
        old->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("signed in elsewhere"));
    }
    m_online.insert(userId, socket);
    sendTo(socket, {{QStringLiteral("type"), QStringLiteral("login")},
                    {QStringLiteral("code"), QString()},
                    {QStringLiteral("message"), QStringLiteral("ok")}});
    qCInfo(lcCalls) << "kit user" << kitId << "signed in";

    if (Call *call = callOf(userId)) {
        // Dropping the timer stops it, so the grace period started by onDisconnected no longer
        // ends the call.
        call->gone.remove(userId);
        // A callee that comes back (or signs in late) while its call still rings hears it now.
        if (call->callee == userId && !call->answered)
            sendTo(socket, incomingFrame(*call));
    }
}

QJsonObject CallService::incomingFrame(const Call &call) const {
    return {{QStringLiteral("type"), QStringLiteral("incoming")},
            {QStringLiteral("callId"), call.id},
            {QStringLiteral("caller"), call.callerKit},
            {QStringLiteral("callerName"), call.callerName},
            {QStringLiteral("callerAvatar"), call.callerAvatar},
            {QStringLiteral("callees"), QJsonArray{call.calleeKit}},
            {QStringLiteral("media"), call.media},
            {QStringLiteral("userData"), call.userData}};
}

// The first failed check names the reason. A call that passes is logged before the callee's state
// is looked at, so a busy attempt leaves a row as well.
void CallService::onCall(qint64 me, const QJsonObject &frame) {
    const QJsonValue seq = frame.value(QStringLiteral("seq"));
    const auto fail = [&](const QString &reason) {
        send(me, {{QStringLiteral("type"), QStringLiteral("callFailed")},
                  {QStringLiteral("seq"), seq},
                  {QStringLiteral("reason"), reason}});
    };
    const QString calleeKit = text(frame, "callee");
    const QString media = text(frame, "media");
    const QString userData = text(frame, "userData");
    const qsizetype underscore = calleeKit.lastIndexOf(QLatin1Char('_'));
    bool idOk = false;
    const qint64 callee = underscore > 0 ? calleeKit.mid(underscore + 1).toLongLong(&idOk) : 0;
    const QVariantMap calleeRow = idOk ? m_users.find(callee) : QVariantMap();
    if (media != QLatin1String("audio") && media != QLatin1String("video"))
        return fail(QStringLiteral("badMedia"));
    if (userData.size() > kMaxUserData)
        return fail(QStringLiteral("badUserData"));
    if (calleeRow.isEmpty() ||
        calleeRow.value(QStringLiteral("mobile")).toString() != calleeKit.left(underscore))
        return fail(QStringLiteral("noUser"));
    if (callee == me)
        return fail(QStringLiteral("self"));
    if (!m_users.areFriends(me, callee) || !m_users.areFriends(callee, me))
        return fail(QStringLiteral("notFriend"));
    if (callOf(me))
        return fail(QStringLiteral("inCall"));

    const std::shared_ptr<Session> mine = m_sessions.value(m_online.value(me));
    auto call = std::make_shared<Call>();
    call->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    call->caller = me;
    call->callee = callee;
    call->callerKit = mine ? mine->kitId : QString();
    call->calleeKit = calleeKit;
    call->callerName = mine ? mine->nickname : QString();
    call->callerAvatar = mine ? mine->avatar : QString();
    call->media = media;
    call->userData = userData;
    const qint64 now = Users::nowMs();
    m_db.run(
        QStringLiteral("INSERT INTO kit_calls (id, caller_id, callee_id, media, state, reason, created_ms) "
                       "VALUES (?, ?, ?, ?, 'ringing', '', ?)"),
        {call->id, me, callee, media, now});
    m_calls.insert(call->id, call);
    send(me, {{QStringLiteral("type"), QStringLiteral("calling")},
              {QStringLiteral("seq"), seq},
              {QStringLiteral("callId"), call->id}});
    qCInfo(lcCalls) << "call" << call->id << "from" << me << "to" << callee << media;

    // Tested before m_callOfUser is filled, or the entry for the callee's current call would be
    // overwritten. end finds no entry with the new id and so leaves that other call alone.
    if (callOf(callee)) {
        // The callee hears of it as a missed call; its own call goes on.
        sendTo(m_online.value(callee), incomingFrame(*call));
        end(call->id, QStringLiteral("busy"), callee);
        return;
    }
    m_callOfUser.insert(me, call->id);
    m_callOfUser.insert(callee, call->id);
    call->ring = makeTimer(m_timeouts.ringMs);
    // The handler keeps the id rather than the pointer: if the call is already over, end finds
    // nothing and returns.
    const QString id = call->id;
    connect(call->ring.get(), &QTimer::timeout, this,
            [this, id, callee] { end(id, QStringLiteral("noResponse"), callee); });
    call->ring->start();
    // An offline callee misses this frame; onLogin sends it again if the callee signs in before
    // the ring timer runs out.
    send(callee, incomingFrame(*call));
}

void CallService::onAccept(qint64 me, Call &call) {
    call.answered = true;
    call.answeredMs = Users::nowMs();
    // Stops the ring timer, which would otherwise end the answered call with noResponse.
    call.ring.reset();
    m_db.run(QStringLiteral("UPDATE kit_calls SET state = 'answered', answered_ms = ? WHERE id = ?"),
             {call.answeredMs, call.id});
    const QJsonObject answered{{QStringLiteral("type"), QStringLiteral("answered")},
                               {QStringLiteral("callId"), call.id}};
    send(call.caller, answered);
    send(me, answered);
}

void CallService::onSignal(qint64 me, Call &call, const QJsonObject &frame) {
    // Media is negotiated once the callee took the call, not while it rings.
    if (!call.answered)
        return;
    // A new frame is built instead of passing the old one on, so besides the type just the callId
    // and object-valued sdp and ice reach the other side.
    QJsonObject relayed{{QStringLiteral("type"), QStringLiteral("signal")},
                        {QStringLiteral("callId"), call.id}};
    for (const char *key : {"sdp", "ice"}) {
        const QJsonValue v = frame.value(QLatin1String(key));
        if (v.isObject())
            relayed.insert(QLatin1String(key), v);
    }
    send(call.other(me), relayed);
}

void CallService::end(const QString &callId, const QString &reason, qint64 byUserId) {
    // take removes the entry first, so a second end for the same id sends nothing. The local
    // pointer keeps the Call alive to the last line, which matters because some callers pass
    // call->id by reference.
    const std::shared_ptr<Call> call = m_calls.take(callId);
    if (!call)
        return;
    for (qint64 side : {call->caller, call->callee}) {
        // A busy callee is still mapped to its other call, and that entry must stay.
        if (m_callOfUser.value(side) == callId)
            m_callOfUser.remove(side);
    }
    const qint64 now = Users::nowMs();
    QJsonObject ended{{QStringLiteral("type"), QStringLiteral("ended")},
                      {QStringLiteral("callId"), callId},
                      {QStringLiteral("reason"), reason},
                      {QStringLiteral("by"), byUserId == call->caller ? call->callerKit : call->calleeKit},
                      {QStringLiteral("caller"), call->callerKit},
                      {QStringLiteral("callee"), call->calleeKit},
                      {QStringLiteral("media"), call->media},
                      {QStringLiteral("userData"), call->userData}};
    // Measured from the answer, not from the first ring: answered at 1000 ms and ended at 4500 ms
    // gives 3.5.
    if (call->answered)
        ended.insert(QStringLiteral("seconds"), static_cast<double>(now - call->answeredMs) / 1000.0);
    send(call->caller, ended);
    send(call->callee, ended);
    m_db.run(QStringLiteral("UPDATE kit_calls SET state = 'ended', reason = ?, ended_ms = ? WHERE id = ?"),
             {reason, now, callId});
    qCInfo(lcCalls) << "call" << callId << "ended:" << reason;
}

// Picks the reason from the call's state: the given one once answered, cancelled for a caller
// still ringing, gone for a callee who has not answered.
void CallService::leave(qint64 userId, const QString &reasonIfAnswered) {
    Call *call = callOf(userId);
    if (!call)
        return;
    if (call->answered)
        end(call->id, reasonIfAnswered, userId);
    else if (call->caller == userId)
        end(call->id, QStringLiteral("cancelled"), userId);
    else
        end(call->id, QStringLiteral("gone"), userId);
}

void CallService::onDisconnected(QWebSocket *socket) {
    const std::shared_ptr<Session> session = m_sessions.take(socket);
    // Deferred because this runs inside a signal of the socket itself.
    socket->deleteLater();
    // Signed-out, displaced and never signed-in sockets stop here. The m_online comparison makes
    // sure that just the user's current connection counts as lost.
    if (!session || session->userId == 0 || m_online.value(session->userId) != socket)
        return;
    const qint64 userId = session->userId;
    m_online.remove(userId);
    Call *call = callOf(userId);
    if (!call)
        return;
    // A kit whose connection dropped gets a moment to come back before its call ends.
    const std::shared_ptr<QTimer> timer = makeTimer(m_timeouts.goneMs);
    // The id is captured because the call may end before the timer fires. contains tells whether
    // the user is still away, since onLogin removes the entry.
    const QString id = call->id;
    connect(timer.get(), &QTimer::timeout, this, [this, id, userId] {
        if (Call *c = m_calls.value(id).get(); c && c->gone.contains(userId))
            end(id, QStringLiteral("gone"), userId);
    });
    timer->start();
    // The map holds the reference that keeps the timer running after this method returns. The two
    // sides have separate timers, so if both drop, the first to run out ends the call.
    call->gone.insert(userId, timer);
}

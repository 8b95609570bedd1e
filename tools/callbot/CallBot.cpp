/*
 * Signs one client core in, places or waits for calls through its calling kit, and turns the kit's
 * signals into JSON lines on standard output. The constructor wires the kit before run() signs in,
 * so no signal goes unheard. Handlers for a call's end judge whether it went as the options asked
 * and pass that to finishCall(), which counts calls, starts the next one or emits allDone. run()
 * waits for that signal and returns its value as the exit code. One single-shot timer, m_hangUp,
 * serves both hang-up options.
 */
#include "CallBot.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "callkit/WavFile.h"
#include "calls/CallingModel.h"
#include "chat/ChatPageModel.h"
#include "core/CurrentUser.h"
#include "core/SessionSteps.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "store/local/LocalStoreManager.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>

namespace quorix::callbot {

using namespace std::chrono_literals;

namespace {

QString mediaText(CallingKit::MediaType type) {
    return CallingKit::mediaTypeText(type);
}

} // namespace

CallBot::CallBot(BotOptions options, QObject *parent) : QObject(parent), m_options(std::move(options)) {
    callkit::KitConfig kit;
    kit.serviceUrl = callkit::KitConfig::serviceUrlFor(m_options.wsUrl);
    kit.applyEnvironment();
    // Media, tone and recording are set after applyEnvironment(), so these values hold whatever
    // the environment supplied.
    kit.media = callkit::MediaSource::Test;
    kit.toneHz = m_options.toneHz;
    kit.listenHz = 440;
    kit.recordAudio = !m_options.recordPath.isEmpty();
    m_kit = new callkit::WebRtcCallingKit(kit);

    AppPlatform platform;
    platform.storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                        QStringLiteral("userToken"));
    platform.apiBase = m_options.apiBase;
    platform.wsUrl = m_options.wsUrl;
    platform.cacheDir = m_options.dataDir;
    // The models and the bot share this one kit: calls placed through m_app raise the signals that
    // connectKit() listens to.
    platform.callingKit = m_kit;
    m_app = std::make_unique<AppModels>(std::move(platform));

    m_hangUp.setSingleShot(true);
    connect(&m_hangUp, &QTimer::timeout, this, [this] {
        // Set before hangUp(), so that a callCancelled raised during that call already finds the
        // flag and counts the cancellation as asked for.
        m_hungUpHere = true;
        m_kit->hangUp();
    });
    connectKit();
}

CallBot::~CallBot() = default;

// Flushed after each line because stdout is block-buffered on a pipe, and a program driving the
// bot waits for single events.
void CallBot::print(QJsonObject line) {
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// Lines printed from coroutines are built here: GCC 12 miscompiles braced lists of string
// literals inside a coroutine body.
void CallBot::printFailed(const QString &reason, const QString &callId) {
    print({{"event", "failed"}, {"callId", callId}, {"reason", reason}});
}

QJsonObject CallBot::loginBody() const {
    return {{"mobile", m_options.mobile}, {"password", m_options.password}};
}

void CallBot::printReady() {
    print({{"event", "ready"},
           {"mobile", m_options.mobile},
           {"media", m_kit->mediaProblem().isEmpty() ? QStringLiteral("test") : QStringLiteral("none")}});
}

void CallBot::printCalling(const QString &callId) {
    print({{"event", "calling"}, {"callId", callId}, {"to", m_options.callMobile}});
}

// Ended, cancelled, rejected, unanswered and busy calls each go to finishCall(). callFailed does
// not: it only notes the call's id, which the callEnded handler then reads.
void CallBot::connectKit() {
    using K = CallingKit;
    connect(
        m_kit, &K::incomingCall, this,
        [this](const QString &callId, const QString &caller, const QStringList &, const QString &,
               K::MediaType type, const QString &) {
            print({{"event", "incoming"}, {"callId", callId}, {"from", caller}, {"media", mediaText(type)}});
            // With NoAnswer neither branch runs and the call is left ringing.
            if (m_options.answer == BotOptions::Answer::Answer) {
                m_kit->accept();
                startHangUpTimer();
            } else if (m_options.answer == BotOptions::Answer::Reject) {
                m_kit->reject();
            }
        });
    // Counted from the moment the service took the call, which may be answered before the
    // placing returns.
    connect(m_kit, &K::callPlaced, this, [this] { startHangUpTimer(); });
    connect(m_kit, &callkit::WebRtcCallingKit::mediaConnected, this, [this] {
        // A running timer is left alone, so an earlier hang-up-after deadline stands. With
        // hangUpAfter 30 and talkFor 5, the call is hung up 30 seconds after it was placed or
        // accepted, not 5 seconds after the media connected.
        if (m_options.talkFor && !m_hangUp.isActive())
            m_hangUp.start(static_cast<int>(*m_options.talkFor * 1000));
    });
    connect(m_kit, &K::callBegan, this,
            [this](const QString &callId, const QString &, K::MediaType type, K::Role role) {
                // When the kit reports a media problem, the talk time is counted from the answer
                // instead of from mediaConnected. Unlike that handler, this one restarts a timer
                // that is already running.
                if (m_options.talkFor && !m_kit->mediaProblem().isEmpty())
                    m_hangUp.start(static_cast<int>(*m_options.talkFor * 1000));
                print({{"event", "began"},
                       {"callId", callId},
                       {"media", mediaText(type)},
                       {"role", K::roleText(role)}});
            });
    connect(m_kit, &K::callEnded, this,
            [this](const QString &callId, const QString &, K::MediaType type, K::Role role, double seconds) {
                const callkit::CallStats &stats = m_kit->lastCallStats();
                // The statistics describe the kit's last measured call. If that is another call,
                // the counters are printed as 0 and no recording is written, rather than crediting
                // this call with foreign numbers.
                const bool measured = stats.callId == callId;
                print({{"event", "ended"},
                       {"callId", callId},
                       {"media", mediaText(type)},
                       {"role", K::roleText(role)},
                       {"seconds", seconds},
                       {"videoFrames", measured ? stats.videoFrames : 0},
                       {"audioBlocks", measured ? stats.audioBlocks : 0},
                       {"soundBlocks", measured ? stats.soundBlocks : 0},
                       {"toneBlocks", measured ? stats.toneBlocks : 0}});
                if (measured && !m_options.recordPath.isEmpty()) {
                    QString error;
                    if (!callkit::WavFile::write(m_options.recordPath, stats.audio, 48000, &error))
                        print({{"event", "failed"},
                               {"callId", callId},
                               {"reason", "cannot write the recording: " + error}});
                }
                // A conversation is the wanted outcome for a bot that places calls or answers
                // them. A waiting bot told to reject or to let it ring gets false here, and so
                // does a call that callFailed named before.
                const bool asked =
                    m_options.answer == BotOptions::Answer::Answer || !m_options.callMobile.isEmpty();
                finishCall(callId, asked && m_failedCall != callId);
            });
    connect(m_kit, &K::callCancelled, this, [this](const QString &callId, const QString &) {
        print({{"event", "cancelled"}, {"callId", callId}});
        // For a waiting bot, a caller giving up is right only if it was told not to answer. For a
        // placing bot, the cancellation must come from its own timer: hangUpAfter 3 on a call
        // still ringing sets m_hungUpHere and counts as success.
        const bool asked =
            m_options.callMobile.isEmpty() ? m_options.answer == BotOptions::Answer::NoAnswer : m_hungUpHere;
        finishCall(callId, asked);
    });
    connect(m_kit, &K::userRejected, this, [this](const QString &callId, const QString &) {
        print({{"event", "rejected"}, {"callId", callId}});
        // A rejection is a success only for a waiting bot told to reject; a placed call that the
        // other side rejects fails the run.
        finishCall(callId, m_options.callMobile.isEmpty() && m_options.answer == BotOptions::Answer::Reject);
    });
    connect(m_kit, &K::userNoResponse, this, [this](const QString &callId, const QString &) {
        print({{"event", "noResponse"}, {"callId", callId}});
        finishCall(callId,
                   m_options.callMobile.isEmpty() && m_options.answer == BotOptions::Answer::NoAnswer);
    });
    connect(m_kit, &K::userLineBusy, this, [this](const QString &callId, const QString &) {
        print({{"event", "busy"}, {"callId", callId}});
        finishCall(callId, false);
    });
    connect(m_kit, &K::callFailed, this, [this](const QString &callId, const QString &reason) {
        m_failedCall = callId;
        print({{"event", "failed"}, {"callId", callId}, {"reason", reason}});
    });
}

void CallBot::startHangUpTimer() {
    // Seconds become whole milliseconds: 2.5 gives 2500. A value of 0 is valid and hangs up on the
    // next pass of the event loop, while an unset option starts nothing.
    if (m_options.hangUpAfter)
        m_hangUp.start(static_cast<int>(*m_options.hangUpAfter * 1000));
}

QCoro::Task<int> CallBot::run() {
    QPointer<CallBot> self(this);
    QCoro::Task<ApiReply> signingIn = m_app->api()->post(QStringLiteral("/corvale/sys/login"), loginBody());
    const ApiReply login = co_await signingIn;
    if (!self)
        co_return 1;
    if (!login.ok) {
        printFailed(QStringLiteral("sign-in refused: ") + login.message);
        co_return 1;
    }
    const QJsonObject data = login.data.toObject();
    const QString token = data.value(QStringLiteral("token")).toString();
    // The token and the user info are in place before the sign-in steps run, and the kit's own
    // sign-in is checked after those steps.
    co_await m_app->storage()->setItem(StorageService::TokenKey, token);
    m_app->api()->setToken(token);
    co_await m_app->userInfo()->updateUserInfo(
        data.value(QStringLiteral("userInfo")).toObject().toVariantMap());
    co_await m_app->steps()->run(true);
    if (!self)
        co_return 1;
    if (!m_app->calling()->isLogin()) {
        printFailed(QStringLiteral("the calling kit did not sign in"));
        co_return 1;
    }
    printReady();

    if (!m_options.callMobile.isEmpty())
        placeNext();
    // Waiting starts after the first placement, yet the signal cannot be missed: finishCall()
    // emits it from a timer, so even a call that fails at once reports later than this line.
    const auto done = co_await qCoro(this, &CallBot::allDone);
    const int code = done;
    m_app->calling()->callingLogout();
    co_return code;
}

QCoro::Task<void> CallBot::placeNext() {
    // The task is not awaited by its callers and may outlast the bot. After each wait the pointer
    // is tested, since a destroyed bot leaves no members to use.
    QPointer<CallBot> self(this);
    // Cleared for each call, or a hang-up of the previous call would excuse a cancellation of this
    // one.
    m_hungUpHere = false;
    auto contact = m_app->cache()->getContactsInfo(m_options.callMobile);
    // A known contact without a chat group gets its single chat created before the call is placed.
    if (contact && contact->chatGroupId.isEmpty()) {
        co_await m_app->chat()->createSingleChat(contact->userName, contact->friendId,
                                                 m_app->currentUser()->id());
        if (!self)
            co_return;
    }
    const PlacedCall placed = co_await m_app->calling()->placeCall(m_options.callMobile, m_options.video);
    if (!self)
        co_return;
    if (!placed.result.succeeded()) {
        printFailed(placed.result.code + QStringLiteral(": ") + placed.result.message, placed.callId);
        // A call that could not be placed still counts as finished, so the remaining calls are
        // tried and the run reaches its end.
        finishCall(placed.callId, false);
        co_return;
    }
    printCalling(placed.callId);
}

// One bad call makes m_allOk false for good. With calls = 3, the first two endings each schedule
// placeNext() after 800 ms, and the third emits allDone after 300 ms. A waiting bot does nothing
// on the shorter count but stay ready for the next call.
void CallBot::finishCall(const QString &callId, bool ok) {
    // Otherwise the old deadline could hang up the next call.
    m_hangUp.stop();
    m_allOk = m_allOk && ok;
    ++m_finished;
    const bool last = m_finished >= m_options.calls;
    // The record changes on this event too; it is printed once the cache has it.
    printRecord(callId, 50);
    QTimer::singleShot(last ? 300 : 800, this, [this, last] {
        if (last)
            emit allDone(m_allOk ? 0 : 1);
        else if (!m_options.callMobile.isEmpty())
            placeNext();
    });
}

void CallBot::printRecord(const QString &callId, int attemptsLeft) {
    const QString msgId = m_app->calling()->callMessageId(callId);
    if (msgId.isEmpty())
        return;
    for (const auto &record : m_app->cache()->getCallRecordList()) {
        // A record with status 4 is treated as not ready yet, and the search is repeated.
        if (record->msgId == msgId && record->callStatus != 4) {
            // The duration may be held as text or as a number; it is printed as text either way.
            print({{"event", "record"},
                   {"callId", callId},
                   {"msgId", msgId},
                   {"status", record->callStatus},
                   {"duration", record->duration.isString() ? record->duration.toString()
                                                            : QString::number(record->duration.toInt())}});
            return;
        }
    }
    // 50 retries of 5 ms take about 250 ms, inside the 300 ms that finishCall() waits after the
    // last call, so keep the two in step. When they run out, no record line is printed.
    if (attemptsLeft > 0)
        QTimer::singleShot(5, this, [this, callId, attemptsLeft] { printRecord(callId, attemptsLeft - 1); });
}

} // namespace quorix::callbot

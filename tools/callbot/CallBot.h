// CallBot: a far end for calls without a second computer — one signed-in client core (the
// program's own models, without screens) with our calling kit on test media, which places
// or answers calls as told and prints one JSON line per kit event.
#pragma once

#include "callkit/WebRtcCallingKit.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace quorix {
class AppModels;
}

namespace quorix::callbot {

struct BotOptions {
    QUrl apiBase;
    QUrl wsUrl;
    QString mobile;
    QString password;
    QString dataDir;
    // Places calls to this mobile; empty: waits for calls.
    QString callMobile;
    bool video = false;
    enum class Answer { Answer, Reject, NoAnswer } answer = Answer::Answer;
    std::optional<double> hangUpAfter;
    // Hang up this long after the media connected (after the answer when there is no media).
    std::optional<double> talkFor;
    double toneHz = 440;
    QString recordPath;
    int calls = 1;
};

class CallBot : public QObject {
    Q_OBJECT

public:
    explicit CallBot(BotOptions options, QObject *parent = nullptr);
    ~CallBot() override;

    // Signs in and runs the calls; resolves with the exit code.
    QCoro::Task<int> run();

signals:
    void allDone(int exitCode);

private:
    void print(QJsonObject line);
    void printFailed(const QString &reason, const QString &callId = {});
    void printReady();
    QJsonObject loginBody() const;
    void printCalling(const QString &callId);
    QCoro::Task<void> placeNext();
    void connectKit();
    void startHangUpTimer();
    // One call is over; ok says whether it ended as asked.
    void finishCall(const QString &callId, bool ok);
    void printRecord(const QString &callId, int attemptsLeft);

    BotOptions m_options;
    callkit::WebRtcCallingKit *m_kit = nullptr;
    std::unique_ptr<AppModels> m_app;
    QTimer m_hangUp;
    int m_finished = 0;
    bool m_allOk = true;
    bool m_hungUpHere = false;
    QString m_failedCall;
};

} // namespace quorix::callbot

// quorix-callbot: the far end of a call for tests, benchmarks and trying calls on one machine.
// Signs in like the program, places or answers calls with a tone and a test pattern, and
// prints one JSON line per calling-kit event.

#include "CallBot.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace quorix::callbot;

// Turns the command line into BotOptions and runs one bot. Bad option values end with 2 before
// anything is sent; otherwise the exit code is the one run() returns.
int main(int argc, char *argv[]) {
    // No screen is needed: pictures only pass through memory.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorix-callbot"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A far end for Quorix calls, with test media."));
    p.addHelpOption();
    p.addOptions({
        {"api-base", "REST base address.", "URL"},
        {"ws-url", "WebSocket address (…/socket.io).", "URL"},
        {"mobile", "The account to sign in with.", "M"},
        {"password", "Its password.", "P"},
        {"call", "Call this friend (mobile); otherwise wait for calls.", "MOBILE"},
        {"video", "With --call: a video call."},
        {"answer", "Answer incoming calls (the default)."},
        {"reject", "Reject incoming calls."},
        {"no-answer", "Let incoming calls ring."},
        {"hang-up-after", "Hang up this long after placing or answering a call.", "SECONDS"},
        {"talk-for", "Hang up this long after the media connected.", "SECONDS"},
        {"tone", "Frequency of the tone sent (440).", "HZ"},
        {"record", "Write the audio received as 16-bit mono WAV.", "FILE.wav"},
        {"calls", "How many calls to place or take (1).", "N"},
        {"data-dir", "Profile folder (a temporary one by default).", "DIR"},
    });
    // Handles --help and unknown options itself and ends the process in those cases.
    p.process(app);
    // Returns the value of a required option. An empty value counts as missing, and std::exit is
    // used because a lambda cannot return from main.
    const auto need = [&](const char *name) {
        if (p.value(QString::fromLatin1(name)).isEmpty()) {
            std::fprintf(stderr, "quorix-callbot: --%s is required\n", name);
            std::exit(2);
        }
        return p.value(QString::fromLatin1(name));
    };
    BotOptions o;
    o.apiBase = QUrl(need("api-base"));
    o.wsUrl = QUrl(need("ws-url"));
    o.mobile = need("mobile");
    o.password = need("password");
    o.callMobile = p.value("call");
    o.video = p.isSet("video");
    // Each flag counts 1, so any two of them give 2 and are refused, even the default --answer
    // next to --reject.
    if (int(p.isSet("answer")) + int(p.isSet("reject")) + int(p.isSet("no-answer")) > 1) {
        std::fprintf(stderr, "quorix-callbot: choose one of --answer, --reject, --no-answer\n");
        return 2;
    }
    if (p.isSet("reject"))
        o.answer = BotOptions::Answer::Reject;
    else if (p.isSet("no-answer"))
        o.answer = BotOptions::Answer::NoAnswer;
    bool ok = true;
    // Left unset when the option is absent: 0 would mean hanging up at once, not staying on the
    // line.
    if (p.isSet("hang-up-after")) {
        o.hangUpAfter = p.value("hang-up-after").toDouble(&ok);
        if (!ok || *o.hangUpAfter < 0) {
            std::fprintf(stderr, "quorix-callbot: --hang-up-after expects seconds\n");
            return 2;
        }
    }
    if (p.isSet("talk-for")) {
        o.talkFor = p.value("talk-for").toDouble(&ok);
        if (!ok || *o.talkFor < 0) {
            std::fprintf(stderr, "quorix-callbot: --talk-for expects seconds\n");
            return 2;
        }
    }
    if (p.isSet("tone")) {
        o.toneHz = p.value("tone").toDouble(&ok);
        // Both ends are excluded: 0 and 24000 are refused, 440 passes.
        if (!ok || o.toneHz <= 0 || o.toneHz >= 24000) {
            std::fprintf(stderr, "quorix-callbot: --tone expects a frequency below 24000 Hz\n");
            return 2;
        }
    }
    if (p.isSet("calls")) {
        o.calls = p.value("calls").toInt(&ok);
        // toInt refuses fractions such as 2.5 as well as text; 0 is refused because a run needs at
        // least one call to finish.
        if (!ok || o.calls < 1) {
            std::fprintf(stderr, "quorix-callbot: --calls expects a positive number\n");
            return 2;
        }
    }
    o.recordPath = p.value("record");
    // Declared before the bot, so it is destroyed after it and the temporary folder outlives the
    // models that use it. The folder is removed when main returns.
    QTemporaryDir profile;
    o.dataDir = p.isSet("data-dir") ? p.value("data-dir") : profile.path();

    CallBot bot(o);
    // Stands if the event loop ends before run() has delivered a code.
    int exitCode = 1;
    // The coroutine advances while app.exec() runs; its result is stored first, then the loop is
    // told to quit.
    QCoro::connect(bot.run(), &app, [&](int code) {
        exitCode = code;
        // The sign-out goes out before the process ends.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    app.exec();
    return exitCode;
}

/*
 * Turns the command line into the fields of ServerConfig. parse() declares the options, lets
 * QCommandLineParser split the arguments, then checks and stores one option after another,
 * stopping at the first bad one with a message in *error. A flag that is absent leaves its field
 * at the default from the header, except tls, which is assigned either way. Fields are written as
 * parsing proceeds, so after a false return the config may be half filled.
 */
#include "ServerConfig.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <utility>

namespace {
// Splits at the last colon, so a bracketed IPv6 address keeps its own colons: "[::1]:8080" gives
// host "::1" and port 8080. An empty host (":8080") or an empty port ("host:") is refused. *host
// and *port are written only once both parts have passed. Port 0 is accepted.
bool parseHostPort(const QString &text, QString *host, quint16 *port) {
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // The range check has to come before the cast to quint16, which would wrap 65536 to 0.
    if (!ok || p > 65535)
        return false;
    *host = text.left(colon);
    if (host->startsWith(QLatin1Char('[')) && host->endsWith(QLatin1Char(']')))
        *host = host->mid(1, host->size() - 2);
    *port = static_cast<quint16>(p);
    return true;
}
} // namespace

bool ServerConfig::parse(const QStringList &arguments, QString *error) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Quorix reference backend"));
    p.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("REST address (default 127.0.0.1:8080)"),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption wsListen(QStringLiteral("ws-listen"),
                                      QStringLiteral("WebSocket address (default 127.0.0.1:8081)"),
                                      QStringLiteral("HOST:PORT"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("data directory"),
                                  QStringLiteral("DIR"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("load demo data into an empty database"),
                                     QStringLiteral("demo"));
    const QCommandLineOption sms(QStringLiteral("sms-code"),
                                 QStringLiteral("fixed six-digit text-message code"), QStringLiteral("CODE"));
    const QCommandLineOption tlsOpt(QStringLiteral("tls"),
                                    QStringLiteral("serve HTTPS/WSS with a self-signed certificate"));
    const QCommandLineOption maxUp(QStringLiteral("max-upload"), QStringLiteral("largest accepted upload"),
                                   QStringLiteral("BYTES"));
    const QCommandLineOption httpIdle(QStringLiteral("http-idle-timeout"),
                                      QStringLiteral("close a REST connection silent this long (default 60)"),
                                      QStringLiteral("SECONDS"));
    const QCommandLineOption wsIdle(
        QStringLiteral("ws-idle-timeout"),
        QStringLiteral("close a WebSocket that sends no frame this long (default 60)"),
        QStringLiteral("SECONDS"));
    const QCommandLineOption kitSecret(
        QStringLiteral("kit-secret-file"),
        QStringLiteral("the calling kit's signing secret, made on first use (default DATA/kit-secret)"),
        QStringLiteral("FILE"));
    const QCommandLineOption kitSign(
        QStringLiteral("kit-sign-validity"),
        QStringLiteral("how long a calling-kit signature holds (default 604800)"), QStringLiteral("SECONDS"));
    const QCommandLineOption ring(QStringLiteral("call-ring-timeout"),
                                  QStringLiteral("a call nobody answers ends after this long (default 45)"),
                                  QStringLiteral("SECONDS"));
    const QCommandLineOption gone(
        QStringLiteral("call-gone-timeout"),
        QStringLiteral("a call ends when a side has had no connection this long (default 10)"),
        QStringLiteral("SECONDS"));
    // An option declared above but left out of this list would be rejected by p.parse() as
    // unknown.
    p.addOptions({listen, wsListen, data, seedOpt, sms, tlsOpt, maxUp, httpIdle, wsIdle, kitSecret, kitSign,
                  ring, gone});
    // parse() rather than process(), which would print the message and exit by itself; here the
    // caller gets the text and decides. The first argument is taken as the program name and
    // skipped.
    if (!p.parse(arguments)) {
        *error = p.errorText();
        return false;
    }
    // A request for help also ends in false, with the help text in *error, so the caller has a
    // single path for printing and stopping.
    if (p.isSet(QStringLiteral("help"))) {
        *error = p.helpText();
        return false;
    }
    // Catches stray words, such as a value after a flag that takes none: in "--tls yes" the "yes"
    // is positional and stops the start.
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + p.positionalArguments().first();
        return false;
    }
    if (p.isSet(listen) && !parseHostPort(p.value(listen), &httpHost, &httpPort)) {
        *error = QStringLiteral("--listen expects HOST:PORT");
        return false;
    }
    if (p.isSet(wsListen) && !parseHostPort(p.value(wsListen), &wsHost, &wsPort)) {
        *error = QStringLiteral("--ws-listen expects HOST:PORT");
        return false;
    }
    if (p.isSet(data))
        dataDir = p.value(data);
    if (p.isSet(seedOpt)) {
        seed = p.value(seedOpt);
        if (seed != QLatin1String("demo")) {
            *error = QStringLiteral("--seed only knows \"demo\"");
            return false;
        }
    }
    if (p.isSet(sms)) {
        // Kept as text, so leading zeros survive: "012345" stays six digits long.
        smsCode = p.value(sms);
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        if (!sixDigits.match(smsCode).hasMatch()) {
            *error = QStringLiteral("--sms-code expects six digits");
            return false;
        }
    }
    tls = p.isSet(tlsOpt);
    if (p.isSet(maxUp)) {
        bool ok = false;
        // The whole text must be a number, so "10MB" fails through ok, while 0 and negative sizes
        // fail the second test.
        maxUpload = p.value(maxUp).toLongLong(&ok);
        if (!ok || maxUpload <= 0) {
            *error = QStringLiteral("--max-upload expects a positive number of bytes");
            return false;
        }
    }
    if (p.isSet(kitSecret))
        kitSecretFile = p.value(kitSecret);
    if (p.isSet(kitSign)) {
        bool ok = false;
        // Unlike the timeouts below, this value has no upper limit of a day; its bound is the
        // range of int, and anything larger makes toInt() report failure.
        kitSignSeconds = p.value(kitSign).toInt(&ok);
        if (!ok || kitSignSeconds <= 0) {
            *error = QStringLiteral("--kit-sign-validity expects a positive number of seconds");
            return false;
        }
    }
    // Each option is paired with the field it fills, so the four timeouts share one check and the
    // message names the right flag. The upper limit of 86400 s is 86,400,000 ms, well below the
    // int maximum of 2,147,483,647. A further timeout needs a pair here and an entry in
    // addOptions().
    for (const auto &[option, seconds] :
         {std::pair{&httpIdle, &httpIdleSeconds}, std::pair{&wsIdle, &wsIdleSeconds},
          std::pair{&ring, &callRingSeconds}, std::pair{&gone, &callGoneSeconds}}) {
        if (!p.isSet(*option))
            continue;
        bool ok = false;
        *seconds = p.value(*option).toInt(&ok);
        // A day at most keeps the milliseconds inside a QTimer interval.
        if (!ok || *seconds <= 0 || *seconds > 86400) {
            *error = QStringLiteral("--%1 expects a number of seconds from 1 to 86400")
                         .arg(option->names().first());
            return false;
        }
    }
    return true;
}

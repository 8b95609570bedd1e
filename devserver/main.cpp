// quorix-devserver: the reference backend, REST + WebSocket + SQLite in one process.

#include "Accounts.h"
#include "Admin.h"
#include "ApiError.h"
#include "CallService.h"
#include "Chat.h"
#include "ChatRelay.h"
#include "Database.h"
#include "Files.h"
#include "Friends.h"
#include "Groups.h"
#include "HttpFront.h"
#include "KitSigner.h"
#include "Moments.h"
#include "Notices.h"
#include "PushHub.h"
#include "Router.h"
#include "Seed.h"
#include "ServerConfig.h"
#include "SocketFront.h"
#include "TlsSetup.h"
#include "Users.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <cstdio>

namespace {
// Flushes after each line: stdout is usually block-buffered when it goes to a pipe, so a script
// waiting for a line would otherwise not see it while the server keeps running.
void say(const QString &line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString hostForUrl(const QString &host) {
    const QHostAddress a(host);
    if (a == QHostAddress::AnyIPv4 || a == QHostAddress::Any)
        return QStringLiteral("127.0.0.1");
    if (a.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorix-devserver"));

    ServerConfig config;
    QString error;
    // Bad arguments exit with 2; the startup failures further down exit with 1, so a script can
    // tell them apart.
    if (!config.parse(app.arguments(), &error)) {
        std::fputs((error + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 2;
    }
    // mkpath() also succeeds when the folder already exists. It has to run first, because the
    // database, the default secret file and the uploads folder all have their paths inside it.
    if (!QDir().mkpath(config.dataDir)) {
        std::fprintf(stderr, "cannot create the data dir %s\n", qPrintable(config.dataDir));
        return 1;
    }

    // Declared ahead of the services because they are handed references to it: locals are
    // destroyed in reverse order, so the database outlives them.
    Database db;
    if (!db.open(QDir(config.dataDir).filePath(QStringLiteral("devserver.sqlite")), &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }

    KitSigner signer;
    signer.setValiditySeconds(config.kitSignSeconds);
    const QString secretFile = config.kitSecretFile.isEmpty()
                                   ? QDir(config.dataDir).filePath(QStringLiteral("kit-secret"))
                                   : config.kitSecretFile;
    if (!signer.loadOrCreate(secretFile, &error)) {
        std::fprintf(stderr, "cannot read or make the kit's signing secret: %s\n", qPrintable(error));
        return 1;
    }

    // One hub is shared by the services that take it and by the SocketFront further down, so both
    // sides work on the same object.
    PushHub hub;
    hub.setStore(&db);
    Users users(db);
    users.setKitSigner(&signer);
    // The order follows the constructor arguments: Chat comes before ChatRelay and Groups, Friends
    // before Groups, and Admin last because it takes five of the others.
    Accounts accounts(db, users, hub, config.smsCode);
    Friends friends(db, users, hub);
    Chat chat(db, users);
    ChatRelay relay(db, users, chat, hub);
    Groups groups(db, users, chat, friends, hub);
    Moments moments(db, users, hub);
    Notices notices(db, hub);
    Files files(db, QDir(config.dataDir).filePath(QStringLiteral("uploads")), config.maxUpload);
    Admin admin(accounts, users, relay, moments, notices);

    Router router;
    accounts.registerRoutes(router);
    friends.registerRoutes(router);
    chat.registerRoutes(router);
    groups.registerRoutes(router);
    moments.registerRoutes(router);
    notices.registerRoutes(router);
    files.registerRoutes(router);
    admin.registerRoutes(router);

    QSslConfiguration tls;
    QString fingerprint;
    // With TLS off, prepare() is not called at all, and both listen() calls get a null
    // configuration instead of the empty one.
    if (config.tls && !TlsSetup::prepare(config.dataDir, &tls, &fingerprint, &error)) {
        std::fprintf(stderr, "TLS setup failed: %s\n", qPrintable(error));
        return 1;
    }

    // Both fronts use this same check, so a token is judged alike over REST and WebSocket. It
    // holds accounts by reference, which stays alive until main() returns.
    auto authenticate = [&accounts](const QString &token) { return accounts.authenticate(token); };
    // The config counts idle time in seconds and the fronts take milliseconds: 30 becomes 30000.
    HttpFront http(router, authenticate, config.maxUpload, config.httpIdleSeconds * 1000);
    if (!http.listen(config.httpHost, config.httpPort, config.tls ? &tls : nullptr, &error)) {
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", qPrintable(config.httpHost), config.httpPort,
                     qPrintable(error));
        return 1;
    }
    // Read back from the front rather than from the config, so that the address built below names
    // the port actually in use.
    const quint16 httpPort = http.port();
    const QString scheme = config.tls ? QStringLiteral("https") : QStringLiteral("http");
    const QString baseUrl = scheme + QStringLiteral("://") + hostForUrl(config.httpHost) + QLatin1Char(':') +
                            QString::number(httpPort);
    // Can only be set after listen(), since the address contains the port. No request is missed,
    // because the event loop has not started yet.
    http.setFallbackBaseUrl(baseUrl);

    SocketFront ws(
        hub, authenticate,
        [&relay](qint64 userId, const QByteArray &frame) { relay.handleFrame(userId, frame); },
        config.wsIdleSeconds * 1000);
    // Calls share the WebSocket port under a path of their own, which is added before listening
    // starts; its sockets go to adopt().
    CallService calls(db, users, signer, {config.callRingSeconds * 1000, config.callGoneSeconds * 1000});
    ws.addPath(QString::fromLatin1(CallService::kPath),
               [&calls](QWebSocket *socket) { calls.adopt(socket); });
    if (!ws.listen(config.wsHost, config.wsPort, config.tls ? &tls : nullptr, &error)) {
        std::fprintf(stderr, "cannot listen for WebSockets on %s:%u: %s\n", qPrintable(config.wsHost),
                     config.wsPort, qPrintable(error));
        return 1;
    }

    // Runs after the HTTP front is listening because the seed needs baseUrl. A database that
    // already holds users is left as it is, so restarting with the same option is harmless, while
    // an ApiError during loading ends the start.
    if (config.seed == QLatin1String("demo")) {
        try {
            if (Seed::loadDemo({db, accounts, friends, chat, groups, moments, notices, files}, baseUrl))
                say(QStringLiteral("Loaded the demo data."));
            else
                say(QStringLiteral("The database already holds users; the demo seed was skipped."));
        } catch (const ApiError &e) {
            std::fprintf(stderr, "loading the demo data failed: %s\n", qPrintable(e.message));
            return 1;
        }
    }

    say(QStringLiteral("quorix-devserver is running."));
    say(QStringLiteral("REST base address: ") + baseUrl);
    say(QStringLiteral("WebSocket address: ") +
        (config.tls ? QStringLiteral("wss://") : QStringLiteral("ws://")) + hostForUrl(config.wsHost) +
        QLatin1Char(':') + QString::number(ws.port()) + QStringLiteral("/socket.io"));
    say(QStringLiteral("Calling kit address: ") +
        (config.tls ? QStringLiteral("wss://") : QStringLiteral("ws://")) + hostForUrl(config.wsHost) +
        QLatin1Char(':') + QString::number(ws.port()) + QString::fromLatin1(CallService::kPath));
    if (config.tls)
        say(QStringLiteral("TLS certificate SHA-256 fingerprint: ") + fingerprint);
    // Asks the database, not the seed option, so the accounts are also listed on a later start
    // without that option.
    if (Seed::hasDemo(db)) {
        say(QStringLiteral("Demo accounts (password %1):").arg(QString::fromLatin1(Seed::kDemoPassword)));
        for (const auto &a : Seed::demoAccounts())
            say(QStringLiteral("  %1  %2").arg(QString::fromLatin1(a.mobile), QString::fromUtf16(a.name)));
    }
    // Scripts and tests wait for this line before they connect.
    say(QStringLiteral("Ready."));
    // Requests are first handled here. A client that connects right after the Ready line waits in
    // the listen queue until the loop runs.
    return app.exec();
}

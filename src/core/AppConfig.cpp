/*
 * Builds the start-up settings from several sources and refuses those that cannot be used.
 * resolve() reads the optional INI file first, then lets firstNonEmpty pick the strongest source
 * for each setting. Both addresses pass through checked(), which asks endpointProblem() and turns
 * its text into a ConfigError. Nothing is kept between calls, so the caller gets either a complete
 * AppConfig or an exception.
 */
#include "core/AppConfig.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

namespace quorix {

namespace {

// Blank text counts as not set: from "", "  " and " a " the result is "a". An environment variable
// holding only spaces therefore falls through to the next source.
QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const QString &v : values)
        if (!v.trimmed().isEmpty())
            return v.trimmed();
    return {};
}

QUrl checked(const QString &text, bool webSocket, const char *what)
{
    // Strict parsing makes a malformed address invalid instead of letting QUrl repair it, so the
    // user sees the error.
    const QUrl url(text, QUrl::StrictMode);
    const QString problem = AppConfig::endpointProblem(url, webSocket);
    if (!problem.isEmpty())
        throw ConfigError(QStringLiteral("%1 %2: %3").arg(QLatin1String(what), text, problem).toStdString());
    return url;
}

} // namespace

bool AppConfig::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString AppConfig::endpointProblem(const QUrl &url, bool webSocket)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("not a valid address");
    const QString scheme = url.scheme().toLower();
    const QString secure = webSocket ? QStringLiteral("wss") : QStringLiteral("https");
    const QString plain = webSocket ? QStringLiteral("ws") : QStringLiteral("http");
    if (scheme == secure)
        return {};
    if (scheme == plain) {
        if (isLoopbackHost(url.host()))
            return {};
        return QStringLiteral("plain %1 is only allowed to loopback addresses; use %2").arg(plain, secure);
    }
    return QStringLiteral("scheme must be %1 (or %2 on loopback)").arg(secure, plain);
}

AppConfig AppConfig::resolve(const Overrides &cli, const QProcessEnvironment &env, const QString &configFile)
{
    QString fileApi, fileWs, fileData, fileTimeout, fileTrusted;
    // A config file that does not exist is no error, and its values stay empty; one that exists
    // but cannot be read or parsed stops the start.
    if (!configFile.isEmpty() && QFileInfo::exists(configFile)) {
        QSettings settings(configFile, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            throw ConfigError(QStringLiteral("cannot read config file %1").arg(configFile).toStdString());
        fileApi = settings.value(QStringLiteral("server/apiBase")).toString();
        fileWs = settings.value(QStringLiteral("server/wsUrl")).toString();
        fileData = settings.value(QStringLiteral("profile/dataDir")).toString();
        fileTimeout = settings.value(QStringLiteral("server/requestTimeoutSeconds")).toString();
        fileTrusted = settings.value(QStringLiteral("server/trustedCertificate")).toString();
    }

    AppConfig config;
    QString api = firstNonEmpty(
        {cli.apiBase, env.value(QStringLiteral("QUORIX_API_BASE")), fileApi, QStringLiteral("http://127.0.0.1:8080")});
    while (api.endsWith(QLatin1Char('/')))
        api.chop(1);
    config.apiBase = checked(api, false, "REST base address");
    config.wsUrl = checked(firstNonEmpty({cli.wsUrl, env.value(QStringLiteral("QUORIX_WS_URL")), fileWs,
                                          QStringLiteral("ws://127.0.0.1:8081/socket.io")}),
                           true, "WebSocket address");
    const QString data = firstNonEmpty({cli.dataDir, env.value(QStringLiteral("QUORIX_DATA_DIR")), fileData});
    // Records whether the folder was chosen by the user, which dataDir alone no longer tells once
    // the default is filled in.
    config.customDataDir = !data.isEmpty();
    config.dataDir = data.isEmpty() ? defaultDataDir() : QDir(data).absolutePath();
    config.trustedCertificate =
        firstNonEmpty({env.value(QStringLiteral("QUORIX_TRUSTED_CERTIFICATE")), fileTrusted}).trimmed();
    const QString timeout = firstNonEmpty({env.value(QStringLiteral("QUORIX_REQUEST_TIMEOUT")), fileTimeout});
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        // Whole seconds only: "30" gives 30000 ms, while "0", "601" and "1.5" throw. With no value
        // set, the default in the struct stays.
        if (!ok || seconds < 1 || seconds > 600)
            throw ConfigError(QStringLiteral("request time-out %1 is not a number of seconds from 1 to 600")
                                  .arg(timeout)
                                  .toStdString());
        config.requestTimeoutMs = seconds * 1000;
    }
    return config;
}

QString AppConfig::defaultConfigFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("quorix.conf"));
}

QString AppConfig::defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace quorix

// AppConfig: the installation settings — the REST base address, the WebSocket address and
// the profile folder. Sources, strongest first: command line (--api-base, --ws-url,
// --data-dir), environment (QUORIX_API_BASE, QUORIX_WS_URL, QUORIX_DATA_DIR), the config
// file quorix.conf in the application's config folder, built-in loopback defaults.
// Plain http/ws is accepted only for loopback hosts; everything else must be https/wss.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace quorix {

class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct AppConfig
{
    struct Overrides
    {
        QString apiBase;
        QString wsUrl;
        QString dataDir;
    };

    QUrl apiBase; // without a trailing "/"
    QUrl wsUrl;
    QString dataDir; // where the box files lie; empty: the application-data folder
    bool customDataDir = false;
    // How long a REST request may take (QUORIX_REQUEST_TIMEOUT or server/requestTimeoutSeconds).
    int requestTimeoutMs = 15'000;
    // The one server certificate trusted besides those the system trusts
    // (QUORIX_TRUSTED_CERTIFICATE or server/trustedCertificate): a PEM file or its SHA-256
    // fingerprint; "" for none.
    QString trustedCertificate;

    // Throws ConfigError with a message a user can act on.
    static AppConfig resolve(const Overrides &cli, const QProcessEnvironment &env, const QString &configFile);
    // The config file of this user: <config folder>/quorix.conf.
    static QString defaultConfigFile();
    static QString defaultDataDir();

    // Empty when url may be used; otherwise why not.
    static QString endpointProblem(const QUrl &url, bool webSocket);
    static bool isLoopbackHost(const QString &host);
};

} // namespace quorix

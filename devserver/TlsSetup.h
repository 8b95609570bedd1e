#pragma once

#include <QSslConfiguration>
#include <QString>

// Loads the server certificate from the data dir, creating a self-signed one
// with the openssl command line the first time (Qt cannot create certificates).
class TlsSetup {
public:
    static bool prepare(const QString &dataDir, QSslConfiguration *config, QString *fingerprint,
                        QString *error);
};

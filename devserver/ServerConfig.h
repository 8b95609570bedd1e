#pragma once

#include <QString>
#include <QStringList>

// Command-line settings of one server run.
struct ServerConfig {
    QString httpHost = QStringLiteral("127.0.0.1");
    quint16 httpPort = 8080;
    QString wsHost = QStringLiteral("127.0.0.1");
    quint16 wsPort = 8081;
    QString dataDir = QStringLiteral("devserver-data");
    QString seed;
    QString smsCode;
    bool tls = false;
    qint64 maxUpload = 10 * 1024 * 1024;
    // A connection that sends nothing for this long is closed.
    int httpIdleSeconds = 60;
    int wsIdleSeconds = 60;
    // The calling kit's service: the signing secret's file (empty: "kit-secret"
    // in the data dir), how long a signature holds, how long a call rings and how
    // long a side of a call may lose its connection.
    QString kitSecretFile;
    int kitSignSeconds = 7 * 24 * 3600;
    int callRingSeconds = 45;
    int callGoneSeconds = 10;

    // Fills the config from argv; on a bad flag writes the reason to *error and returns false.
    bool parse(const QStringList &arguments, QString *error);
};

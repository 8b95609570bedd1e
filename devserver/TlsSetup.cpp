/*
 * Provides the TLS configuration for the server from two PEM files, making them first when needed,
 * and returns the certificate's SHA-256 fingerprint for display or comparison. The configuration
 * and fingerprint are written only on success, the error text only on failure. Creating the files
 * blocks the caller for up to two minutes.
 */
#include "TlsSetup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

bool TlsSetup::prepare(const QString &dataDir, QSslConfiguration *config, QString *fingerprint,
                       QString *error) {
    const QString certPath = QDir(dataDir).filePath(QStringLiteral("cert.pem"));
    const QString keyPath = QDir(dataDir).filePath(QStringLiteral("key.pem"));
    // One missing file is enough to make both anew, because a key and a certificate only work as a
    // pair. The file that was left is overwritten, and the fingerprint changes.
    if (!QFile::exists(certPath) || !QFile::exists(keyPath)) {
        // Fixed argument list, no shell: nothing from outside reaches the command.
        QProcess openssl;
        // openssl writes its complaints to stderr; merging the channels lets readAll() put them
        // into the error text.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-sha256"),
                       QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"),
                       QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
        // Start-up only, before anything is served: a blocking wait is fine here.
        if (!openssl.waitForFinished(120000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll()) +
                     openssl.errorString();
            return false;
        }
        QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate or key in ") + dataDir;
        return false;
    }
    const QSslCertificate cert(&certFile, QSsl::Pem);
    // The key is read as RSA, so a pair put into the directory by hand must be RSA too; another
    // kind gives a null key.
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (cert.isNull() || key.isNull()) {
        *error = QStringLiteral("the certificate or key in the data dir is not valid PEM");
        return false;
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(cert);
    c.setPrivateKey(key);
    c.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    *config = c;
    // Gives 32 upper-case hex pairs joined by colons, 95 characters in all.
    const QByteArray digest = cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper();
    *fingerprint = QString::fromLatin1(digest);
    return true;
}

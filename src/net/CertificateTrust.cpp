/*
 * Lets TLS connections through on one pinned certificate, kept process-wide as a SHA-256 digest
 * behind a mutex. watch() routes a manager's TLS errors to judge(), which either accepts them or
 * leaves the peer's fingerprint on the reply, where untrustedFingerprint() finds it after the
 * request has failed.
 */
#include "net/CertificateTrust.h"

#include "core/Log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace quorix {

namespace {

const char *const UntrustedProperty = "quorixUntrustedCertificate";

QMutex &pinLock()
{
    static QMutex lock;
    return lock;
}

// The reference itself is not guarded: hold pinLock() for as long as it is used. Empty means
// nothing is pinned.
QByteArray &pinnedDigest()
{
    static QByteArray digest;
    return digest;
}

} // namespace

void CertificateTrust::setPinned(const QByteArray &sha256)
{
    QMutexLocker locker(&pinLock());
    pinnedDigest() = sha256;
}

QByteArray CertificateTrust::pinned()
{
    QMutexLocker locker(&pinLock());
    return pinnedDigest();
}

// Yields 32 raw bytes from a fingerprint or from the first certificate of a PEM file; an empty
// result comes with a text in problem, which must not be null.
QByteArray CertificateTrust::digestOf(const QString &setting, QString *problem)
{
    const QString text = setting.trimmed();
    QString hex = text;
    // Stripped only in this copy, as a file path may contain colons and spaces. 32 pairs joined by
    // colons, 95 characters, become 64 digits.
    hex.remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (sha256Hex.match(hex).hasMatch())
        return QByteArray::fromHex(hex.toLatin1());
    if (!QFileInfo(text).isFile()) {
        *problem = QStringLiteral("server/trustedCertificate \"%1\" is neither a SHA-256 fingerprint nor a certificate "
                                  "file")
                       .arg(text);
        return {};
    }
    const QList<QSslCertificate> found = QSslCertificate::fromPath(text, QSsl::Pem);
    if (found.isEmpty() || found.first().isNull()) {
        *problem = QStringLiteral("server/trustedCertificate: %1 holds no PEM certificate").arg(text);
        return {};
    }
    return found.first().digest(QCryptographicHash::Sha256);
}

QString CertificateTrust::fingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

bool CertificateTrust::accepts(const QSslCertificate &peer, const QList<QSslError> &errors)
{
    // One copy serves both the empty test and the comparison, so a concurrent setPinned() cannot
    // change it in between.
    const QByteArray pin = pinned();
    if (pin.isEmpty() || peer.isNull() || peer.digest(QCryptographicHash::Sha256) != pin)
        return false;
    // Every complaint is about that certificate (its issuer, its name, its dates), none
    // about another one in the chain.
    for (const QSslError &error : errors)
        if (!error.certificate().isNull() && error.certificate() != peer)
            return false;
    return true;
}

bool CertificateTrust::judge(QObject *connection, const QSslCertificate &peer, const QList<QSslError> &errors)
{
    if (accepts(peer, errors))
        return true;
    // Without a peer certificate the property is empty, which untrustedFingerprint() reports just
    // like no refusal.
    const QString fingerprint = peer.isNull() ? QString() : CertificateTrust::fingerprint(peer);
    connection->setProperty(UntrustedProperty, fingerprint);
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons.append(error.errorString());
    qCWarning(lcNet).noquote() << "🔒 服务器证书不受信任 " + fingerprint + ": " + reasons.join(QStringLiteral("; "));
    return false;
}

void CertificateTrust::watch(QNetworkAccessManager *manager)
{
    QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager,
                     [](QNetworkReply *reply, const QList<QSslError> &errors) {
                         // Must happen inside the signal: the handshake fails if the slot returns
                         // without the errors being ignored.
                         if (judge(reply, reply->sslConfiguration().peerCertificate(), errors))
                             reply->ignoreSslErrors(errors);
                     });
}

QString CertificateTrust::untrustedFingerprint(const QObject *object)
{
    return object ? object->property(UntrustedProperty).toString() : QString();
}

} // namespace quorix

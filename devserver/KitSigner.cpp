/*
 * Keeps a signing secret in a hex text file and uses it to make and verify expiring user
 * signatures. The secret has to be loaded before signatures are checked, because with an empty one
 * every check ends as Malformed. Issuing and checking meet in the same digest, so a change to its
 * message format invalidates the signatures already handed out. The current time comes in from the
 * caller, in seconds.
 */
#include "KitSigner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {
constexpr int kSecretBytes = 32;
}

bool KitSigner::loadOrCreate(const QString &path, QString *error) {
    QFile existing(path);
    // A file that exists is never replaced, even when unreadable or too short: a new secret would
    // turn all earlier signatures into Forged.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = existing.errorString();
            return false;
        }
        const QByteArray secret = QByteArray::fromHex(existing.readAll().trimmed());
        if (secret.size() < 16) {
            *error = QStringLiteral("the signing secret in %1 is too short").arg(path);
            return false;
        }
        m_secret = secret;
        return true;
    }
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    // The generator fills whole quint32 words, so kSecretBytes must stay a multiple of 4; 32 bytes
    // make 8 words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(secret.data()),
                                         reinterpret_cast<quint32 *>(secret.data() + secret.size()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no test here, since QSaveFile remembers a write error and commit() then
    // fails, leaving no partial file at the path.
    out.write(secret.toHex() + '\n');
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    m_secret = secret;
    return true;
}

QByteArray KitSigner::digest(qint64 appId, const QString &kitUserId, qint64 expiry) const {
    // Fields joined with a byte no user id or number holds, so no two inputs
    // share a message.
    QByteArray message = QByteArray::number(appId);
    message += '\n';
    message += kitUserId.toUtf8();
    message += '\n';
    message += QByteArray::number(expiry);
    return QMessageAuthenticationCode::hash(message, m_secret, QCryptographicHash::Sha256);
}

QString KitSigner::issue(const QString &kitUserId, qint64 nowSeconds) const {
    // With the default validity of 604800, issuing at 1000 gives "605800." followed by 64 hex
    // digits.
    const qint64 expiry = nowSeconds + m_validity;
    return QString::number(expiry) + QLatin1Char('.') +
           QString::fromLatin1(digest(kAppId, kitUserId, expiry).toHex());
}

KitSigner::Check KitSigner::check(qint64 appId, const QString &kitUserId, const QString &signature,
                                  qint64 nowSeconds) const {
    const qsizetype dot = signature.indexOf(QLatin1Char('.'));
    if (dot <= 0 || m_secret.isEmpty())
        return Check::Malformed;
    bool ok = false;
    const qint64 expiry = signature.left(dot).toLongLong(&ok);
    const QByteArray given = QByteArray::fromHex(signature.mid(dot + 1).toLatin1());
    // An HMAC-SHA256 is 32 bytes long; the test also keeps given[i] in range in the loop below.
    if (!ok || given.size() != 32)
        return Check::Malformed;
    const QByteArray expected = digest(appId, kitUserId, expiry);
    // Compared without an early exit so the time taken tells nothing of the digest.
    unsigned char diff = 0;
    for (int i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    if (diff != 0)
        return Check::Forged;
    // Tested after the digest, so Expired is reported only for a signature that was really issued
    // under this secret. The expiry second itself already counts as expired.
    if (expiry <= nowSeconds)
        return Check::Expired;
    return Check::Valid;
}

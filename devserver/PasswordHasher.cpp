#include "PasswordHasher.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
QByteArray randomBytes(int n) {
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; i += 4) {
        const quint32 v = QRandomGenerator::system()->generate();
        for (int j = 0; j < 4 && i + j < n; ++j)
            out[i + j] = static_cast<char>((v >> (8 * j)) & 0xff);
    }
    return out;
}
} // namespace

QByteArray PasswordHasher::newSalt() {
    return randomBytes(16);
}

QByteArray PasswordHasher::hash(const QString &password, const QByteArray &salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              kIterations, 32);
}

bool PasswordHasher::verify(const QString &password, const QByteArray &salt, const QByteArray &expected) {
    const QByteArray actual = hash(password, salt);
    if (actual.size() != expected.size())
        return false;
    // Compare every byte so the time taken does not tell how much matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

QString PasswordHasher::newToken() {
    return QString::fromLatin1(randomBytes(24).toHex());
}

QString PasswordHasher::tokenDigest(const QString &token) {
    // A token is 192 random bits, so a plain digest cannot be reversed by
    // guessing; no salt or slow derivation is needed, and the lookup stays an
    // indexed equality.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

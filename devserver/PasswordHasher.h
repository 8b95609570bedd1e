#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2-HMAC-SHA256 for passwords. 20,000 rounds: slow enough to make
// offline guessing costly, fast enough that tests registering many accounts stay
// quick. Also makes session tokens and the digest under which they are stored.
class PasswordHasher {
public:
    static constexpr int kIterations = 20000;
    static QByteArray newSalt();
    static QByteArray hash(const QString &password, const QByteArray &salt);
    static bool verify(const QString &password, const QByteArray &salt, const QByteArray &expected);
    // 192 random bits as hex, for session tokens.
    static QString newToken();
    // SHA-256 of a token as hex: what the database keeps instead of the token.
    static QString tokenDigest(const QString &token);
};

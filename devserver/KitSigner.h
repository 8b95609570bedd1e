#pragma once

#include <QByteArray>
#include <QString>

// Issues and checks the calling kit's user signatures: an HMAC-SHA256, under a
// secret only this server holds, of the application id, the kit user id and an
// expiry. The text handed out is "<expiry seconds>.<hex digest>", so the checker
// needs nothing but the secret to know until when a signature holds.
class KitSigner {
public:
    static constexpr qint64 kAppId = 1400000001;

    // Reads the secret from `path`, or makes a random one there (owner-only) the
    // first time. False with *error set when neither works.
    bool loadOrCreate(const QString &path, QString *error);
    void setSecretForTest(const QByteArray &secret) { m_secret = secret; }
    void setValiditySeconds(qint64 seconds) { m_validity = seconds; }

    QString issue(const QString &kitUserId, qint64 nowSeconds) const;

    enum class Check { Valid, Malformed, Forged, Expired };
    Check check(qint64 appId, const QString &kitUserId, const QString &signature, qint64 nowSeconds) const;

    // The digest for an explicit expiry; what issue() and check() both compute.
    QByteArray digest(qint64 appId, const QString &kitUserId, qint64 expiry) const;

private:
    QByteArray m_secret;
    qint64 m_validity = 7 * 24 * 3600;
};

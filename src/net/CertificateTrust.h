// CertificateTrust: a server certificate the system's trust store does not vouch for is
// refused, except the one certificate the installation pins (the setting
// server/trustedCertificate: a PEM file or the certificate's SHA-256 fingerprint), e.g. a
// development server's self-signed one. Pinned means that exact certificate (its SHA-256
// digest), never "any certificate": every other untrusted one is still refused. A refused
// certificate is named on what was refused (untrustedFingerprint), so the refusal can say
// which certificate it was. The pin is set once at start, before any connection, and read
// from every thread that makes requests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslError>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class QSslCertificate;

namespace quorix {

class CertificateTrust
{
public:
    // The SHA-256 digest of the one certificate accepted besides those the system trusts;
    // empty: none.
    static void setPinned(const QByteArray &sha256);
    static QByteArray pinned();

    // The digest a setting names: the fingerprint in hex (colons, blanks and case aside), or
    // the first certificate of a PEM file. Empty, with *problem set, when it names none.
    static QByteArray digestOf(const QString &setting, QString *problem);
    // "AB:CD:…", as tools print it.
    static QString fingerprint(const QSslCertificate &certificate);

    // Every reply of manager accepts the pinned certificate; any other refused certificate's
    // fingerprint is kept on the reply.
    static void watch(QNetworkAccessManager *manager);
    // What a connection (a reply, a socket) whose handshake reported errors does: ignore them
    // for the pinned certificate (true), or keep the refused certificate's fingerprint on it.
    static bool judge(QObject *connection, const QSslCertificate &peer, const QList<QSslError> &errors);
    // The fingerprint of the certificate a handshake of object refused, "" when none was.
    static QString untrustedFingerprint(const QObject *object);

    // True when errors only concern peer, and peer is the pinned certificate.
    static bool accepts(const QSslCertificate &peer, const QList<QSslError> &errors);
};

} // namespace quorix

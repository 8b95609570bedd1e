// CertificatePrompt: asks the user about a server certificate the system does not trust,
// once per certificate. The refusal itself is told by the request (a toast with the
// fingerprint); this offers, in a dialog that shows the fingerprint to compare with the
// server's, to trust that one certificate from now on: it is pinned (CertificateTrust) and
// remembered as the setting server/trustedCertificate in the config file, replacing the one
// trusted before. Nothing else is ever trusted by it. QML singleton `CertificatePrompt`.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>

namespace quorix {

class CertificatePrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "AB:CD:…" of the certificate asked about; "" when nothing is asked.
    Q_PROPERTY(QString fingerprint READ fingerprint NOTIFY askedChanged)

public:
    static inline const QString SettingKey = QStringLiteral("server/trustedCertificate");

    explicit CertificatePrompt(QObject *parent = nullptr);
    static CertificatePrompt *create(QQmlEngine *, QJSEngine *);

    // Where the trust is remembered (the program's config file); "": in memory only.
    void setConfigFile(const QString &path) { m_configFile = path; }
    QString fingerprint() const { return m_fingerprint; }

    // A handshake refused this certificate: asked about unless it was asked about before.
    void refused(const QString &fingerprint);
    // Trust the certificate asked about.
    Q_INVOKABLE void trust();
    // Not now (not asked again for this certificate in this session).
    Q_INVOKABLE void dismiss();

signals:
    void askedChanged();
    // A certificate is asked about (fingerprint).
    void asked();

private:
    QString m_configFile;
    QString m_fingerprint;
    QSet<QString> m_asked;
};

} // namespace quorix

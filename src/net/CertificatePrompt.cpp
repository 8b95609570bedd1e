/*
 * Holds at most one open question about a refused certificate: refused() opens it, trust() or
 * dismiss() closes it, and a non-empty m_fingerprint marks it open. Trusting pins the digest for
 * the running process and, with a config file set, stores the fingerprint there too.
 */
#include "net/CertificatePrompt.h"

#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "net/CertificateTrust.h"

#include <QSettings>

namespace quorix {

CertificatePrompt::CertificatePrompt(QObject *parent)
    : QObject(parent)
{
}

CertificatePrompt *CertificatePrompt::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<CertificatePrompt>();
}

void CertificatePrompt::refused(const QString &fingerprint)
{
    // A fingerprint that arrives while another is open is not recorded in m_asked, so a later
    // refusal can still raise it.
    if (fingerprint.isEmpty() || m_asked.contains(fingerprint) || !m_fingerprint.isEmpty())
        return;
    m_asked.insert(fingerprint);
    m_fingerprint = fingerprint;
    emit askedChanged();
    emit asked();
}

void CertificatePrompt::trust()
{
    if (m_fingerprint.isEmpty())
        return;
    QString problem;
    const QByteArray digest = CertificateTrust::digestOf(m_fingerprint, &problem);
    if (digest.isEmpty())
        return;
    CertificateTrust::setPinned(digest);
    if (!m_configFile.isEmpty()) {
        QSettings settings(m_configFile, QSettings::IniFormat);
        settings.setValue(SettingKey, m_fingerprint);
        // Writes now, so that status() reflects the file access.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            qCWarning(lcNet).noquote() << "🔒 证书已信任，但无法写入 " + m_configFile;
    }
    qCInfo(lcNet).noquote() << "🔒 已信任服务器证书 " + m_fingerprint;
    m_fingerprint.clear();
    emit askedChanged();
}

void CertificatePrompt::dismiss()
{
    if (m_fingerprint.isEmpty())
        return;
    m_fingerprint.clear();
    emit askedChanged();
}

} // namespace quorix

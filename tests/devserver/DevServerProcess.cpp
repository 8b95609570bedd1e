/*
 * Launches the devserver binary as a child process and learns from its standard output where it
 * listens. start() first ends a previous run, then collects output until the line "Ready."
 * appears, picking up the addresses and the certificate fingerprint on the way for the accessors
 * to hand out. stop() ends the child but leaves the data directory in place, so another start()
 * sees the same data, possibly under other addresses.
 */
#include "DevServerProcess.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QTest>

DevServerProcess::DevServerProcess() = default;

DevServerProcess::~DevServerProcess() {
    stop();
}

bool DevServerProcess::start(const QStringList &extraArgs) {
    stop();
    m_output.clear();
    m_baseUrl.clear();
    m_wsUrl.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    quorix::test::endWithTest(*m_process);
    QStringList args{QStringLiteral("--listen"),    QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--ws-listen"), QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--data"),      m_dir.path(),
                     QStringLiteral("--sms-code"),  QString::fromLatin1(kSmsCode)};
    args += extraArgs;
    m_process->start(QStringLiteral(QUORIX_DEVSERVER_BINARY), args);
    if (!m_process->waitForStarted(30000))
        return false;
    // Generous: certificate creation and a loaded machine can take a while.
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        // One quiet second does not end the wait; the loop gives up early when nothing came and
        // the process is no longer running either.
        if (!m_process->waitForReadyRead(1000) && m_process->state() != QProcess::Running)
            break;
        m_output += QString::fromUtf8(m_process->readAllStandardOutput());
        // Splits the whole output on each pass, since a read can end in mid-line: an address cut
        // short in one pass is overwritten by the full one in the next.
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        for (const QString &l : lines) {
            if (l.startsWith(QLatin1String("REST base address: ")))
                m_baseUrl = l.mid(19).trimmed();
            if (l.startsWith(QLatin1String("WebSocket address: ")))
                m_wsUrl = l.mid(19).trimmed();
            if (l.startsWith(QLatin1String("TLS certificate SHA-256 fingerprint: ")))
                m_fingerprint = l.mid(37).trimmed();
        }
        if (lines.contains(QStringLiteral("Ready.")))
            return !m_baseUrl.isEmpty() && !m_wsUrl.isEmpty();
    }
    qWarning() << "devserver did not start:" << m_output << m_process->readAllStandardError();
    return false;
}

void DevServerProcess::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(30000)) {
            m_process->kill();
            m_process->waitForFinished(30000);
        }
    }
    m_process.reset();
}

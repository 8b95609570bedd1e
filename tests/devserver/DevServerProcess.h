#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Runs the real quorix-devserver on loopback with OS-chosen ports and reads the
// addresses it prints. The data dir outlives restarts, so a test can stop the
// server and start it again on the same data.
class DevServerProcess {
public:
    DevServerProcess();
    ~DevServerProcess();

    static constexpr const char *kSmsCode = "246810";

    bool start(const QStringList &extraArgs = {});
    void stop();

    QString baseUrl() const { return m_baseUrl; }
    QString wsUrl() const { return m_wsUrl; }
    QString fingerprint() const { return m_fingerprint; }
    QString dataDir() const { return m_dir.path(); }
    QString output() const { return m_output; }
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_baseUrl;
    QString m_wsUrl;
    QString m_fingerprint;
    QString m_output;
};

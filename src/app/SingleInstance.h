// SingleInstance: one program per profile. The running one listens on a local socket named
// after its profile folder; a second start on the same profile (whose box lock is held) tells
// it to bring its window to the front and ends, instead of ending with a line on stderr only.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quorix {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The socket name of the profile in dataDir (the same for every spelling of the folder).
    static QString socketName(const QString &dataDir);
    // Asks the instance running on this socket to show its window; false when none answers.
    // Blocks for at most timeoutMs (used before the event loop runs).
    static bool tellRunning(const QString &name, int timeoutMs = 2000);

    explicit SingleInstance(QObject *parent = nullptr);
    // Starts answering under name (an old socket left by a crash is replaced); false on failure.
    bool listen(const QString &name);

signals:
    // Another start on this profile asked for the window.
    void raiseRequested();

private:
    QLocalServer m_server;
};

} // namespace quorix

#pragma once
// Processes a test starts (the devserver, a private D-Bus session and keyring) end with the
// test: when it aborts on a failed assertion or crashes before its destructors run, the kernel
// stops them instead of leaving them running, holding ports and files.

#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace quorix::test {

inline void endWithTest(QProcess &process)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
    Q_UNUSED(process);
#endif
}

} // namespace quorix::test

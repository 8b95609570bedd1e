/*
 * Starts a private dbus-daemon and, when asked, a gnome-keyring-daemon on it, working from a
 * temporary home, and waits until they can be used. The order is fixed: directories and bus
 * configuration, then the bus, whose printed address goes into this process's environment, then
 * the keyring, whose own environment is built from that address. Stopping ends both processes and
 * puts the earlier bus address back. m_address links these steps: it is empty until the bus has
 * answered, and a non-empty value means there is something to restore.
 */
#include "KeyringFixture.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace quorix::test {

namespace {
constexpr char TestPassword[] = "quorix-test-keyring";
}

KeyringFixture::KeyringFixture() = default;

KeyringFixture::~KeyringFixture()
{
    stop();
}

// Copies the current environment and redirects the home and XDG paths, so a child finds the test's
// keyring files and not the user's. Before start() has read the bus address, the address entry is
// empty.
QProcessEnvironment KeyringFixture::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    // gnome-keyring would otherwise try to reach a desktop session to prompt.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool KeyringFixture::start(bool withSecretService, QString *why)
{
    if (!m_home.isValid()) {
        *why = QStringLiteral("cannot create a temporary home");
        return false;
    }
    QDir home(m_home.path());
    home.mkpath(QStringLiteral("data"));
    home.mkpath(QStringLiteral("config"));
    home.mkpath(QStringLiteral("run"));
    // The XDG rules require a runtime directory that only its owner can enter. The bus socket is
    // created in it as well.
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Our own bus configuration: the standard session configuration would start any secret
    // service installed on the machine on demand, so "no secret service" could not be had.
    const QString config = m_home.filePath(QStringLiteral("bus.conf"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // unix:dir makes the daemon choose the socket name itself, so the address is not known in
    // advance and has to be read from its output.
    configFile.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(m_home.filePath(QStringLiteral("run")))
            .toUtf8());
    configFile.close();
    m_dbus.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as the direct child of m_dbus, so stop() reaches it.
    // --print-address=1 sends the address to standard output, where it is read below.
    m_dbus.setArguments(
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Has to come before start(), because the modifier runs in the child between fork and exec.
    endWithTest(m_dbus);
    m_dbus.start();
    if (!m_dbus.waitForStarted(20000)) {
        *why = QStringLiteral("dbus-daemon did not start: ") + m_dbus.errorString();
        return false;
    }
    QDeadlineTimer deadline(20000);
    // Waits for a complete line, since a partial read would give a cut-off address. After 20 s the
    // loop ends.
    while (!m_dbus.canReadLine() && !deadline.hasExpired())
        m_dbus.waitForReadyRead(500);
    m_address = QString::fromUtf8(m_dbus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        *why = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    // qgetenv() returns an empty value both for an unset and for an empty variable, so whether it
    // was set is remembered separately.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());

    if (!withSecretService)
        return true;

    m_keyring.setProcessEnvironment(environment());
    m_keyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
    m_keyring.setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    endWithTest(m_keyring);
    m_keyring.start();
    if (!m_keyring.waitForStarted(20000)) {
        *why = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    m_keyring.write(TestPassword);
    // QProcess only writes from the event loop or when asked to wait; nothing below spins it.
    m_keyring.waitForBytesWritten(10000);
    // With --unlock the daemon reads the password from standard input up to its end, so the
    // channel must be closed after the bytes are out.
    m_keyring.closeWriteChannel();
    return waitForSecretService(why);
}

// A started daemon has not necessarily claimed its name yet, so this asks the bus repeatedly,
// pausing 100 ms between tries, for up to about 30 s.
bool KeyringFixture::waitForSecretService(QString *why)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QProcess probe;
        probe.setProcessEnvironment(environment());
        // NameHasOwner is answered by the bus itself, so it gives a plain true or false even when
        // no secret service is there.
        probe.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                     QStringLiteral("string:org.freedesktop.secrets")});
        probe.waitForFinished(10000);
        if (probe.readAllStandardOutput().contains("boolean true"))
            return true;
        if (m_keyring.state() == QProcess::NotRunning) {
            *why = QStringLiteral("gnome-keyring-daemon exited early");
            return false;
        }
        QThread::msleep(100);
    }
    *why = QStringLiteral("the secret service did not appear on the private bus");
    return false;
}

void KeyringFixture::stop()
{
    // The keyring goes first because it is a client of the bus. Each process gets 5 s to end by
    // itself before it is killed; one that is not running is skipped, so stop() can be called
    // again.
    for (QProcess *process : {&m_keyring, &m_dbus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    if (!m_address.isEmpty()) {
        if (m_hadAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Clearing the address keeps a second stop(), such as the one from the destructor, from
        // overwriting the variable again.
        m_address.clear();
    }
}

} // namespace quorix::test

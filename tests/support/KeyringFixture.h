// KeyringFixture: a private D-Bus session bus, optionally with a secret service
// (gnome-keyring-daemon unlocked with a fixed test password), for tests of the credential
// storage. It points this process at that bus through DBUS_SESSION_BUS_ADDRESS, so it must
// start before anything in the process connects to a session bus. Works headless and as root.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quorix::test {

class KeyringFixture
{
public:
    KeyringFixture();
    ~KeyringFixture();

    // On failure returns false and says why in *why.
    bool start(bool withSecretService, QString *why);
    void stop();

    QString busAddress() const { return m_address; }
    // Environment for child processes that should use the same bus and keyring.
    QProcessEnvironment environment() const;

private:
    bool waitForSecretService(QString *why);

    QTemporaryDir m_home;
    QProcess m_dbus;
    QProcess m_keyring;
    QString m_address;
    QByteArray m_savedAddress;
    bool m_hadAddress = false;
};

} // namespace quorix::test

/*
 * Lets a second start on a profile find the running program and hand over to it. The name comes
 * from a hash of the profile's path, so both processes work out the same one without talking. The
 * second start writes a raise request and waits for "ok"; the first answers from its event loop,
 * then emits raiseRequested().
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace quorix {

namespace {
constexpr QByteArrayView RaiseRequest("raise\n");
}

QString SingleInstance::socketName(const QString &dataDir)
{
    const QFileInfo info(dataDir);
    // canonicalFilePath() is empty for a folder that does not exist, hence the fallback to the
    // absolute path.
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The name has a fixed length, 7 + 24 = 31 characters, however deep the profile lies.
    return QStringLiteral("quorix-") + QString::fromLatin1(digest.left(24));
}

bool SingleInstance::tellRunning(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(RaiseRequest.data(), RaiseRequest.size());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running one answers once it has taken the request.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
    // Must be set before listen(): it limits the socket to the same user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->readAll().startsWith(RaiseRequest.trimmed()))
                    return;
                peer->write("ok\n");
                peer->flush();
                emit raiseRequested();
            });
        }
    });
}

bool SingleInstance::listen(const QString &name)
{
    // This process holds the profile's lock, so a socket of that name is a crashed one's.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

} // namespace quorix

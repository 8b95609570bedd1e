// WebSocketManager: the one WebSocket to the backend. It opens the connection with the user id
// and the stored token, sends a heartbeat every 3 s that doubles as a watchdog, and reopens
// the connection after it drops: 5 s after a drop, and once 100 attempts in a row have failed,
// every minute — never giving up until disconnect(); the count starts again after every
// successful connection, and a network that comes back is tried at once. A connection whose
// peer vanished without closing (no frame and no pong for 10 s) counts as dropped. Every
// incoming text frame up to 256 KiB is emitted as frameReceived() for the push handling; a
// larger message makes the socket close and is logged. Timers run on quorix::Clock so tests
// drive them by hand.
//
// Frames sent while the opening handshake still runs are kept and written once the
// connection opens; sendMessage() only reports true for a frame that was actually written.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

class QWebSocket;

namespace quorix {

class CurrentUser;
class StorageService;

class WebSocketManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WebSocketManager is owned by the application")
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectionChanged)
    // The connection is open (its handshake finished): pushes arrive.
    Q_PROPERTY(bool open READ isOpen NOTIFY connectionChanged)

public:
    static constexpr int HeartbeatMs = 3000;
    static constexpr int ReconnectDelayMs = 5000;
    static constexpr int MaxReconnectAttempts = 100;
    // After MaxReconnectAttempts failures in a row the client keeps trying at this pace.
    static constexpr int SlowReconnectDelayMs = 60'000;
    // A connection that brought neither a frame nor a pong for this long is taken as dropped.
    static constexpr int SilenceTimeoutMs = 10'000;
    // The largest message taken from the server (its own frame limit).
    static constexpr qint64 MaxIncomingMessageBytes = 256 * 1024;
    // The opening handshake gets this long before it counts as a failed connection; a server
    // that accepts the TCP connection and never answers would otherwise hold the channel in
    // "opening" forever, where neither the heartbeat nor the reconnection can help.
    static constexpr int HandshakeTimeoutMs = 10000;

    WebSocketManager(QUrl socketUrl, StorageService *storage, CurrentUser *user, QObject *parent = nullptr);
    ~WebSocketManager() override;

    QUrl socketUrl() const { return m_socketUrl; }

    // True from the moment a connection is started until it fails, drops or is closed.
    bool isConnected() const { return m_isConnected; }
    // True once the opening handshake has finished on the current connection.
    bool isOpen() const;
    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool reconnectPending() const { return m_reconnectPending; }

    QCoro::Task<void> connect();
    void disconnect();
    // True when the frame {"code": code, "message": message} was written to an open
    // connection (after the handshake when one was running); false when offline, when the
    // handshake failed, or on a write error.
    QCoro::Task<bool> sendMessage(QJsonObject message, QString code);
    // Writes the frame at once when the connection is open; false (and nothing kept) when it
    // is not, or on a write error.
    bool sendNow(const QJsonObject &message, const QString &code);

signals:
    void frameReceived(const QString &frame);
    void connectionChanged();
    // The current connection's opening handshake ended: opened, or failed / closed.
    void handshakeSettled(bool opened);
    // Emitted each time a connection finished its opening handshake.
    void opened();
    // A connection opened again after the previous one dropped: what was pushed meanwhile is
    // missing and has to be fetched.
    void reconnected();

private:
    void startHeartbeat();
    void scheduleHeartbeat(quint64 generation);
    void heartbeatTick();
    void startReconnect();
    void onOpened(QWebSocket *socket);
    void onError(QWebSocket *socket, const QString &error);
    void onDisconnected(QWebSocket *socket);
    void dropChannel();
    bool write(const QString &text);
    void setConnected(bool connected);
    void onReachabilityChanged();
    void noteActivity();

    QUrl m_socketUrl;
    StorageService *m_storage;
    CurrentUser *m_user;

    QPointer<QWebSocket> m_channel;
    bool m_starting = false; // between connect() reading the token and opening the socket
    quint64 m_disconnects = 0; // calls of disconnect(): a connect() that waited across one is stale
    bool m_isConnected = false;
    bool m_isManualDisconnect = false;
    int m_reconnectAttempts = 0;
    bool m_reconnectPending = false;
    quint64 m_reconnectGeneration = 0;
    quint64 m_heartbeatGeneration = 0;
    bool m_heartbeatRunning = false;
    QStringList m_pendingFrames;
    // A connection dropped since the last successful open (so the next open is a reconnection).
    bool m_dropped = false;
    qint64 m_lastActivityMs = 0;
};

} // namespace quorix

// WebSocketManager: the one WebSocket to the backend. It opens the connection with the user id
// and the stored token, sends a heartbeat every 3 s that doubles as a watchdog, reopens the
// connection 5 s after it drops (at most 100 times between two disconnect() calls), and
// offers one send operation. Every incoming text frame is emitted as frameReceived() for
// the push handling. Timers run on quorix::Clock so tests drive them by hand.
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

public:
    static constexpr int HeartbeatMs = 3000;
    static constexpr int ReconnectDelayMs = 5000;
    static constexpr int MaxReconnectAttempts = 100;
    // The opening handshake gets this long before it counts as a failed connection; a server
    // that accepts the TCP connection and never answers would otherwise hold the channel in
    // "opening" forever, where neither the heartbeat nor the reconnection can help.
    static constexpr int HandshakeTimeoutMs = 10000;

    WebSocketManager(QUrl socketUrl, StorageService *storage, CurrentUser *user, QObject *parent = nullptr);
    ~WebSocketManager() override;

    QUrl socketUrl() const { return m_socketUrl; }
    void setSocketUrl(const QUrl &url) { m_socketUrl = url; }

    // True from the moment a connection is started until it fails, drops or is closed.
    bool isConnected() const { return m_isConnected; }
    // True once the opening handshake has finished on the current connection.
    bool isOpen() const;
    bool isManualDisconnect() const { return m_isManualDisconnect; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool reconnectPending() const { return m_reconnectPending; }

    QCoro::Task<void> connect();
    void disconnect();
    // True when the frame {"code": code, "message": message} was written to an open
    // connection (after the handshake when one was running); false when offline, when the
    // handshake failed, or on a write error.
    QCoro::Task<bool> sendMessage(QJsonObject message, QString code);

signals:
    void frameReceived(const QString &frame);
    void connectionChanged();
    // The current connection's opening handshake ended: opened, or failed / closed.
    void handshakeSettled(bool opened);
    // Emitted each time a connection finished its opening handshake.
    void opened();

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

    QUrl m_socketUrl;
    StorageService *m_storage;
    CurrentUser *m_user;

    QPointer<QWebSocket> m_channel;
    bool m_starting = false; // between connect() reading the token and opening the socket
    bool m_isConnected = false;
    bool m_isManualDisconnect = false;
    int m_reconnectAttempts = 0;
    bool m_reconnectPending = false;
    quint64 m_reconnectGeneration = 0;
    quint64 m_heartbeatGeneration = 0;
    bool m_heartbeatRunning = false;
    QStringList m_pendingFrames;
};

} // namespace quorix

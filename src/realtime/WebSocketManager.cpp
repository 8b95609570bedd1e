#include "realtime/WebSocketManager.h"

#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "net/CertificateTrust.h"
#include "net/StorageService.h"
#include "realtime/RealtimeLog.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QNetworkInformation>
#include <QUrlQuery>
#include <QWebSocket>

namespace quorix {

namespace {

// The frame {"code": code, "message": message} as compact JSON text.
QString frameText(const QString &code, const QJsonObject &message)
{
    QJsonObject frame;
    frame.insert(QStringLiteral("code"), code);
    frame.insert(QStringLiteral("message"), message);
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

} // namespace

// Storage and user are not owned. Where no network backend loads, the signal is not connected and
// reconnecting relies on the timers alone.
WebSocketManager::WebSocketManager(QUrl socketUrl, StorageService *storage, CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_socketUrl(std::move(socketUrl))
    , m_storage(storage)
    , m_user(user)
{
    // A network that comes back is tried at once rather than at the next scheduled attempt.
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                         &WebSocketManager::onReachabilityChanged);
    }
}

void WebSocketManager::onReachabilityChanged()
{
    const auto reachability = QNetworkInformation::instance()->reachability();
    if (reachability != QNetworkInformation::Reachability::Online || m_isManualDisconnect || m_isConnected)
        return;
    if (!m_reconnectPending && m_reconnectAttempts == 0)
        return; // never connected, or not after a drop
    qCInfo(lcRealtime) << "🔄 网络已恢复，立即重新连接 WebSocket";
    // Clearing the flag and raising the generation disarms the attempt still waiting on its timer,
    // which would otherwise fire after this one and count as another attempt.
    m_reconnectPending = false;
    ++m_reconnectGeneration;
    connect();
}

// Uses the monotonic clock, so a change of the system time cannot make a live connection look
// silent.
void WebSocketManager::noteActivity()
{
    m_lastActivityMs = Clock::instance()->monotonicMs();
}

WebSocketManager::~WebSocketManager()
{
    if (m_channel) {
        // Our callbacks are detached before abort(), whose disconnected signal would otherwise run
        // onDisconnected() and schedule a reconnection on an object being destroyed.
        m_channel->disconnect(this);
        m_channel->abort();
        delete m_channel;
    }
}

bool WebSocketManager::isOpen() const
{
    return m_channel && m_channel->state() == QAbstractSocket::ConnectedState;
}

// Emits only on a real change. The flag does not change when the handshake finishes, which is why
// onOpened() emits connectionChanged() itself.
void WebSocketManager::setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    emit connectionChanged();
}

QCoro::Task<void> WebSocketManager::connect()
{
    qCInfo(lcRealtime) << "🔹 WebSocket 开始连接";
    m_isManualDisconnect = false;
    if (m_isConnected) {
        qCInfo(lcRealtime) << "🔹 WebSocket 已经连接，无需重复连接";
        co_return;
    }
    if (m_channel || m_starting) {
        qCWarning(lcRealtime) << "⚠️ WebSocket 正在连接中...";
        co_return;
    }

    // Without a user record there is no id to connect with; the server would only refuse
    // the literal "null", so wait for the next connect() after sign-in instead.
    const std::optional<SessionUser> user = m_user ? m_user->user() : std::nullopt;
    if (!user) {
        qCWarning(lcRealtime) << "⚠️ WebSocket 未连接：当前没有已加载的用户";
        co_return;
    }

    m_starting = true;
    const quint64 disconnects = m_disconnects;
    QPointer<WebSocketManager> self(this);
    std::optional<QString> token;
    try {
        token = co_await m_storage->getItem(StorageService::TokenKey);
    } catch (const std::exception &e) {
        qCWarning(lcRealtime) << "⚠️ 读取 token 失败:" << e.what();
    }
    if (!self)
        co_return;
    m_starting = false;
    if (disconnects != m_disconnects) {
        // The session that asked ended while the token was read: its user and token are not
        // connected with. A connect() asked for since found this one under way and returned;
        // it is started now, for whoever is signed in now.
        if (!m_isManualDisconnect)
            connect();
        co_return;
    }
    if (m_isManualDisconnect || m_isConnected || m_channel)
        co_return; // disconnect() or another connect() came in while the token was read

    QUrl address = m_socketUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("userId"), QString::number(user->id));
    QUrl logged = address;
    logged.setQuery(query);
    query.addQueryItem(QStringLiteral("token"), token.value_or(QString()));
    address.setQuery(query);
    // The token is a credential: the log shows where we connect, never with what.
    qCInfo(lcRealtime).noquote() << "🔹 尝试连接 WebSocket: " + logged.toString() + QStringLiteral("&token=***");

    if (!address.isValid() || (address.scheme() != QLatin1String("ws") && address.scheme() != QLatin1String("wss"))) {
        qCWarning(lcRealtime).noquote() << "❌ WebSocket 连接失败: " + QStringLiteral("无效的地址 ") + logged.toString();
        startReconnect();
        co_return;
    }

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A larger message closes the socket (close code 1009) instead of being buffered and parsed.
    socket->setMaxAllowedIncomingMessageSize(MaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(MaxIncomingMessageBytes);
    m_channel = socket;
    m_pendingFrames.clear();
    setConnected(true);
    noteActivity();
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &frame) {
        if (socket != m_channel)
            return;
        noteActivity();
        emit frameReceived(frame);
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (socket == m_channel)
            noteActivity();
    });
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] { onOpened(socket); });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { onError(socket, socket->errorString()); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
    // The one certificate the installation pins is accepted; any other the system does not
    // trust is refused (and named on the socket).
    QObject::connect(socket, &QWebSocket::sslErrors, socket, [socket](const QList<QSslError> &errors) {
        if (CertificateTrust::judge(socket, socket->sslConfiguration().peerCertificate(), errors))
            socket->ignoreSslErrors(errors);
    });
    Clock::instance()->callAfter(HandshakeTimeoutMs, socket, [this, socket] {
        if (socket == m_channel && socket->state() != QAbstractSocket::ConnectedState)
            onError(socket, QStringLiteral("握手超时"));
    });
    socket->open(address);
    startHeartbeat();
}

void WebSocketManager::onOpened(QWebSocket *socket)
{
    if (socket != m_channel)
        return;
    qCInfo(lcRealtime) << "✅ WebSocket 连接成功";
    m_reconnectAttempts = 0;
    emit connectionChanged(); // now open
    noteActivity();
    // The queue is emptied first and written before opened() is emitted, so these frames precede
    // whatever listeners send in response to that signal.
    const QStringList frames = std::exchange(m_pendingFrames, {});
    for (const QString &frame : frames)
        write(frame);
    emit opened();
    emit handshakeSettled(true);
    // The mark is also set when a handshake fails, so a first connection that succeeds on its
    // second try emits reconnected() as well.
    if (std::exchange(m_dropped, false))
        emit reconnected();
}

// One failure can bring both an error and a disconnected signal. The first to arrive clears
// m_channel, so the second no longer matches and no second reconnection is started.
void WebSocketManager::onError(QWebSocket *socket, const QString &error)
{
    if (socket != m_channel)
        return;
    qCWarning(lcRealtime).noquote() << "❌ WebSocket 发生错误: " + error;
    dropChannel();
    startReconnect();
}

void WebSocketManager::onDisconnected(QWebSocket *socket)
{
    if (socket != m_channel)
        return;
    // The close code has to be read here, before dropChannel() lets go of the socket.
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        qCWarning(lcRealtime).noquote()
            << QStringLiteral("⚠️ 收到超过 %1 字节的消息，已丢弃").arg(MaxIncomingMessageBytes);
    qCWarning(lcRealtime) << "⚠️ WebSocket 连接断开";
    dropChannel();
    startReconnect();
}

// m_channel is cleared before any signal goes out, so listeners already find no connection.
// Callers waiting in sendMessage() are released with false, and their frames are discarded so that
// the next connection does not send what was reported as failed. The socket is deleted later
// because this often runs inside one of its own signals.
void WebSocketManager::dropChannel()
{
    QWebSocket *socket = m_channel;
    m_channel = nullptr;
    m_dropped = true;
    setConnected(false);
    const bool hadPending = !m_pendingFrames.isEmpty();
    m_pendingFrames.clear();
    if (socket) {
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
        socket->deleteLater();
        emit handshakeSettled(false);
    }
    if (hadPending)
        qCWarning(lcRealtime) << "⚠️ WebSocket 连接未建立，未发送的消息已丢弃";
}

void WebSocketManager::startHeartbeat()
{
    // Ends the chain of the previous connection at its next firing; otherwise each reconnection
    // would add another heartbeat.
    ++m_heartbeatGeneration;
    m_heartbeatRunning = true;
    scheduleHeartbeat(m_heartbeatGeneration);
}

// Each timer fires once and schedules its successor. The chain goes on after a drop and stops
// through disconnect() or a newer startHeartbeat().
void WebSocketManager::scheduleHeartbeat(quint64 generation)
{
    Clock::instance()->callAfter(HeartbeatMs, this, [this, generation] {
        if (generation != m_heartbeatGeneration || !m_heartbeatRunning)
            return;
        heartbeatTick();
        scheduleHeartbeat(generation);
    });
}

// Silence is measured only at the ticks: if the last sign of life came at 0 ms, the ticks at 3000,
// 6000 and 9000 pass and the one at 12000 drops the connection. An opening socket is exempt, as
// its handshake has its own timeout.
void WebSocketManager::heartbeatTick()
{
    if (m_isConnected && m_channel) {
        // A peer that vanished without closing leaves the socket "connected" for minutes: a
        // connection that brought nothing back for a while is dropped and reopened.
        if (isOpen() && Clock::instance()->monotonicMs() - m_lastActivityMs > SilenceTimeoutMs) {
            onError(m_channel, QStringLiteral("连接无响应"));
            return;
        }
        const QString ping = QStringLiteral(R"({"code":"ping"})");
        if (isOpen()) {
            m_channel->sendTextMessage(ping);
            // The peer's WebSocket answers this control frame with a pong, which counts as
            // activity, so a connection without any pushes is not taken for dead.
            m_channel->ping();
        } else {
            m_pendingFrames.append(ping);
        }
        qCDebug(lcRealtime) << "💓 发送心跳包";
    } else {
        qCWarning(lcRealtime) << "⚠️ WebSocket 未连接，停止心跳";
        // Does nothing while an attempt is scheduled, but restarts the cycle when connect()
        // returned without opening a socket, for example because no user was loaded.
        startReconnect();
    }
}

void WebSocketManager::startReconnect()
{
    if (m_isManualDisconnect) {
        qCInfo(lcRealtime) << "🚫 WebSocket 已手动断开，不进行重连";
        return;
    }
    if (m_reconnectPending) {
        qCDebug(lcRealtime) << "已有重连任务，不再新建";
        return;
    }
    // Never give up: past the limit the attempts only come less often.
    const bool slow = m_reconnectAttempts >= MaxReconnectAttempts;
    // The count rises when a timer fires: at 99 the wait is still 5 s, at 100 it becomes 60 s.
    // Testing for equality keeps the warning from repeating at 101 and beyond.
    if (m_reconnectAttempts == MaxReconnectAttempts)
        qCWarning(lcRealtime) << "❌ WebSocket 多次重连失败，之后每分钟重试一次";
    qCInfo(lcRealtime).noquote() << QStringLiteral("🔄 尝试重新连接 WebSocket (%1)").arg(m_reconnectAttempts + 1);
    m_reconnectPending = true;
    const quint64 generation = ++m_reconnectGeneration;
    Clock::instance()->callAfter(slow ? SlowReconnectDelayMs : ReconnectDelayMs, this, [this, generation] {
        if (generation != m_reconnectGeneration || !m_reconnectPending)
            return;
        // Must be cleared before connect(), because a failure in there calls startReconnect(),
        // which returns at once while the flag is set.
        m_reconnectPending = false;
        ++m_reconnectAttempts;
        connect();
    });
}

void WebSocketManager::disconnect()
{
    qCInfo(lcRealtime) << "🔴 关闭 WebSocket 连接";
    ++m_disconnects;
    m_isManualDisconnect = true;
    m_reconnectAttempts = 0;
    m_dropped = false;
    m_heartbeatRunning = false;
    ++m_heartbeatGeneration;
    m_reconnectPending = false;
    ++m_reconnectGeneration;
    if (QWebSocket *socket = m_channel) {
        // Close politely, but forget the socket now: its end must not count as a drop.
        socket->disconnect(this);
        m_channel = nullptr;
        m_pendingFrames.clear();
        socket->close();
        socket->deleteLater();
        emit handshakeSettled(false);
    }
    setConnected(false);
}

bool WebSocketManager::write(const QString &text)
{
    const qint64 sent = m_channel ? m_channel->sendTextMessage(text) : -1;
    // sendTextMessage() returns bytes, so the comparison uses the UTF-8 length: "好" is one QChar
    // but three bytes. Without a channel the -1 is below any length, even that of an empty text.
    if (sent < text.toUtf8().size()) {
        qCWarning(lcRealtime).noquote() << "❌ 发送消息失败: "
                                               + (m_channel ? m_channel->errorString() : QStringLiteral("无连接"));
        return false;
    }
    qCDebug(lcRealtime).noquote() << "📤 发送消息成功: " + text; // message texts: debug only
    return true;
}

bool WebSocketManager::sendNow(const QJsonObject &message, const QString &code)
{
    if (!m_isConnected || !m_channel || !isOpen())
        return false;
    return write(frameText(code, message));
}

// On an open connection the result is that of write(). During the handshake the frame must be
// queued before waiting, since onOpened() writes the queue before it emits handshakeSettled(true).
QCoro::Task<bool> WebSocketManager::sendMessage(QJsonObject message, QString code)
{
    if (!m_isConnected || !m_channel) {
        qCWarning(lcRealtime) << "⚠️ WebSocket 连接已断开，无法发送消息";
        co_return false;
    }
    const QString text = frameText(code, message);
    if (isOpen())
        co_return write(text);

    // Still opening: the frame waits for the handshake and the caller learns the outcome.
    m_pendingFrames.append(text);
    QPointer<WebSocketManager> self(this);
    const bool opened = co_await qCoro(this, &WebSocketManager::handshakeSettled);
    // self is tested because the manager may have been destroyed during the wait; that counts as
    // not sent.
    co_return self &&opened;
}

} // namespace quorix

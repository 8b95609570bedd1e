#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QWebSocket>
#include <optional>

// One WebSocket connection as a client device would open it; keeps every
// frame it receives so a test can look for pushes (and for their absence).
class PushClient : public QObject {
    Q_OBJECT
public:
    explicit PushClient(QObject *parent = nullptr);

    void setSslConfiguration(const QSslConfiguration &c) { m_ssl = c; }
    // True once connected; false when the server refused or closed it.
    bool open(const QString &wsUrl, qint64 userId, const QString &token);
    bool openRaw(const QUrl &url);
    bool waitClosed(int timeoutMs = 60000);
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void sendFrame(const QString &code, const QJsonObject &message);
    void sendText(const QString &text);

    // Waits until a frame with `code` matching `pred` arrives; returns it.
    std::optional<QJsonObject> waitFor(const QString &code,
                                       const std::function<bool(const QJsonObject &)> &pred = {},
                                       int timeoutMs = 60000);
    QList<QJsonObject> frames(const QString &code) const;
    QList<QJsonObject> allFrames() const { return m_frames; }
    bool has(const QString &code, const std::function<bool(const QJsonObject &)> &pred = {}) const;
    QWebSocket &socket() { return m_socket; }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_frames;
    std::optional<QSslConfiguration> m_ssl;
};

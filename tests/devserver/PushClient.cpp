/*
 * Drives one WebSocket from a test and records the JSON objects it receives. Text messages are
 * parsed in the signal handler and appended to m_frames; has(), frames() and waitFor() then search
 * that list by "code" and look at "message". Nothing is taken out of the list, so one frame can
 * satisfy several searches. The handler runs from the event loop, which is why the waiting methods
 * keep it turning instead of blocking.
 */
#include "PushClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

PushClient::PushClient(QObject *parent) : QObject(parent) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        // Text that is not a JSON object is dropped here, so a test cannot find it through the
        // recorded frames.
        if (doc.isObject())
            m_frames.append(doc.object());
    });
}

bool PushClient::open(const QString &wsUrl, qint64 userId, const QString &token) {
    QUrl url(wsUrl);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("userId"), QString::number(userId));
    q.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(q);
    return openRaw(url);
}

bool PushClient::openRaw(const QUrl &url) {
    if (m_ssl)
        m_socket.setSslConfiguration(*m_ssl);
    // Both spies exist before open() is called, so neither outcome can slip by unrecorded.
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    QSignalSpy closed(&m_socket, &QWebSocket::disconnected);
    m_socket.open(url);
    QDeadlineTimer deadline(60000);
    while (connected.isEmpty() && closed.isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    // A connection that opened and was closed again within the same 20 ms wait counts as refused,
    // hence the second condition.
    return !connected.isEmpty() && closed.isEmpty();
}

bool PushClient::waitClosed(int timeoutMs) {
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy closed(&m_socket, &QWebSocket::disconnected);
    // The state is read again after a timeout, in case the spy's wait ended without the signal
    // although the socket is already down.
    return closed.wait(timeoutMs) || m_socket.state() == QAbstractSocket::UnconnectedState;
}

void PushClient::sendFrame(const QString &code, const QJsonObject &message) {
    QJsonObject frame;
    frame.insert(QStringLiteral("code"), code);
    frame.insert(QStringLiteral("message"), message);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void PushClient::sendText(const QString &text) {
    m_socket.sendTextMessage(text);
}

bool PushClient::has(const QString &code, const std::function<bool(const QJsonObject &)> &pred) const {
    for (const QJsonObject &f : m_frames) {
        if (f.value(QStringLiteral("code")).toString() == code &&
            (!pred || pred(f.value(QStringLiteral("message")).toObject())))
            return true;
    }
    return false;
}

QList<QJsonObject> PushClient::frames(const QString &code) const {
    QList<QJsonObject> out;
    for (const QJsonObject &f : m_frames) {
        if (f.value(QStringLiteral("code")).toString() == code)
            out.append(f.value(QStringLiteral("message")).toObject());
    }
    return out;
}

// Looks through the recorded frames from the oldest on, so a frame that came before the call
// matches at once. An empty pred accepts the first frame with the code.
std::optional<QJsonObject> PushClient::waitFor(const QString &code,
                                               const std::function<bool(const QJsonObject &)> &pred,
                                               int timeoutMs) {
    auto find = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &f : m_frames) {
            if (f.value(QStringLiteral("code")).toString() == code &&
                (!pred || pred(f.value(QStringLiteral("message")).toObject())))
                return f.value(QStringLiteral("message")).toObject();
        }
        return std::nullopt;
    };
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (auto f = find())
            return f;
        QTest::qWait(20);
    }
    // One last look after the deadline covers a frame that arrived during the final 20 ms wait,
    // and a timeout of 0, where the loop body does not run.
    auto last = find();
    if (!last) {
        // Say what did arrive: it usually shows at once why the expected push is missing.
        for (const QJsonObject &f : m_frames)
            qWarning().noquote() << "received:" << QJsonDocument(f).toJson(QJsonDocument::Compact);
    }
    return last;
}

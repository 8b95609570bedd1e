#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class ApiReply;
class HttpFront;
class QTcpSocket;

// Watches one REST connection ahead of QtHttpServer, which has no time-outs
// and keeps a whole request in memory before any handler sees it. Closes the
// connection after a silence, and refuses a request whose head or body is too
// big as soon as that shows, before QtHttpServer reads the rest of it.
class HttpConnectionGuard : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `socket`; must be made before QtHttpServer connects to it.
    HttpConnectionGuard(QTcpSocket *socket, const HttpFront &front, int idleTimeoutMs);

    // Request line and header fields together.
    static constexpr qint64 kMaxHead = 64 * 1024;
    // Chunk sizes and line ends on top of the body cap of a chunked request.
    static constexpr qint64 kChunkFraming = 64 * 1024;
    // After a refusal the rest of the request is read and dropped, so that a
    // client still sending gets to read the answer; at most this much.
    static constexpr qint64 kMaxDrain = 64 * 1024 * 1024;

private:
    enum class Phase { Head, Body, Done, Refused };

    void onReadyRead();
    qint64 readHead(qint64 fresh);
    void startBody();
    void countBody(qint64 bytes);
    void refuse(int status, const ApiReply &reply, qint64 bodyStillComing);
    void drain();

    QTcpSocket *m_socket;
    const HttpFront &m_front;
    QTimer m_idle;
    Phase m_phase = Phase::Head;
    QByteArray m_head;
    QString m_path;
    qint64 m_bodyLeft = 0;    // of a declared length; -1 for a chunked body
    qint64 m_chunkedLeft = 0; // what a chunked body may still bring
    qint64 m_drainLeft = 0;
};

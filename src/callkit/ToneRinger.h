// ToneRinger: the ring tone of a call ringing here — a generated two-note tone, one second on
// and two off, through the default sound output (or the sink a test names). GStreamer's state
// changes run on a worker of their own, in order, so a sound server that is slow to answer
// never holds the window up; a machine without sound output rings silently and says so once.
#pragma once

#include "calls/CallRinger.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace quorix::callkit {

class ToneRinger : public QObject, public CallRinger
{
    Q_OBJECT

public:
    // sink: a GStreamer sink description ("autoaudiosink" plays through the default output).
    explicit ToneRinger(QString sink = QStringLiteral("autoaudiosink"), QObject *parent = nullptr);
    ~ToneRinger() override;

    void start() override;
    void stop() override;

    bool ringing() const { return m_ringing; }
    // Pipelines made and not yet freed, in the whole process.
    static int alivePipelines();

signals:
    // The tone's pipeline is playing (true) or stopped or failed to play (false).
    void settled(bool playing);

private:
    struct Shared;
    QString m_sink;
    bool m_ringing = false;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_worker;
    QTimer m_pattern;
    int m_step = 0;
};

} // namespace quorix::callkit

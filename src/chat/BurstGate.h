// BurstGate: lets a change show at once when nothing was shown for a moment, and gathers the
// rest of a burst into one showing per interval. Each showing moves rows and redraws the window,
// so a burst of arrivals costs a few frames a second instead of one frame per arrival, while a
// single message still appears at once. The conversation list and the open chat are two clients
// of one gate: each is paced on its own, and a showing that is due soon joins one that is due
// now, so that their batches land in the same frames. It paces on real time, not on the
// interface's Clock: it decides when rows are drawn, never what they hold or in which order.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace quorix::chat {

class BurstGate : public QObject
{
public:
    // At most one showing per client and IntervalMs during a burst.
    static constexpr int IntervalMs = 100;

    explicit BurstGate(QObject *parent = nullptr);

    // client showed nothing for an interval: a change may be shown right away (the client then
    // schedules, so that its gate closes after this pass of the event loop).
    bool isOpen(QObject *client) const;
    // Asks for client's show to run at its next showing: on the next pass of the event loop
    // when its gate is open (so what one read of the socket brought shows together), else once
    // its interval is over. Asked again before that, it runs once.
    void schedule(QObject *client, std::function<void()> show);
    bool isScheduled(QObject *client) const;
    // Runs client's scheduled show now, before a change that must not overtake it.
    void flush(QObject *client);
    // Drops client's scheduled show (what was gathered is read anew).
    void cancel(QObject *client);

private:
    struct Client
    {
        QPointer<QObject> object;
        qint64 lastShownMs = -1;
        bool waiting = false;
        qint64 dueMs = 0;
        std::function<void()> show;
    };
    Client *find(QObject *client);
    const Client *find(QObject *client) const;
    void fire();
    void restart();

    QList<Client> m_clients;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace quorix::chat

/*
 * Keeps one entry per client and one single-shot timer set for the earliest due show. schedule()
 * records a show, fire() runs those due and stamps their clients' last showing, and that stamp
 * decides whether the next request goes at once or waits.
 */
#include "chat/BurstGate.h"

#include <algorithm>

namespace quorix::chat {

BurstGate::BurstGate(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BurstGate::fire);
}

BurstGate::Client *BurstGate::find(QObject *client)
{
    for (Client &c : m_clients)
        if (c.object == client)
            return &c;
    return nullptr;
}

const BurstGate::Client *BurstGate::find(QObject *client) const
{
    return const_cast<BurstGate *>(this)->find(client);
}

bool BurstGate::isOpen(QObject *client) const
{
    const Client *c = find(client);
    return !c || c->lastShownMs < 0 || m_clock.elapsed() - c->lastShownMs >= IntervalMs;
}

void BurstGate::schedule(QObject *client, std::function<void()> show)
{
    Client *c = find(client);
    if (!c) {
        // Entries of destroyed clients are cleared when a new one is added, so the list does not
        // keep growing.
        m_clients.removeIf([](const Client &gone) { return !gone.object; });
        m_clients.append(Client{client, -1, false, 0, {}});
        c = &m_clients.last();
    }
    // The show and due time asked for first stay; the later show is dropped.
    if (c->waiting)
        return;
    const bool open = isOpen(client);
    c->waiting = true;
    // Shown at 1000 ms and asked again at 1030, the client is due at 1100.
    c->dueMs = open ? m_clock.elapsed() : c->lastShownMs + IntervalMs;
    c->show = std::move(show);
    restart();
}

bool BurstGate::isScheduled(QObject *client) const
{
    const Client *c = find(client);
    return c && c->waiting;
}

void BurstGate::flush(QObject *client)
{
    Client *c = find(client);
    if (!c || !c->waiting)
        return;
    c->waiting = false;
    // Taken out before it runs, because show may schedule again and so change the entry or the
    // list.
    const auto show = std::exchange(c->show, {});
    restart();
    show();
}

void BurstGate::cancel(QObject *client)
{
    if (Client *c = find(client)) {
        c->waiting = false;
        c->show = {};
    }
    restart();
}

void BurstGate::restart()
{
    qint64 next = -1;
    for (const Client &c : std::as_const(m_clients))
        if (c.waiting && c.object && (next < 0 || c.dueMs < next))
            next = c.dueMs;
    if (next < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::max<qint64>(0, next - m_clock.elapsed())));
}

void BurstGate::fire()
{
    // What is due within half an interval goes now too: one frame instead of two.
    const qint64 now = m_clock.elapsed();
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> due;
    for (Client &c : m_clients) {
        if (!c.waiting || !c.object || c.dueMs > now + IntervalMs / 2)
            continue;
        c.waiting = false;
        c.lastShownMs = now;
        due.emplace_back(c.object, std::exchange(c.show, {}));
    }
    restart();
    // Run after the loop over m_clients, as a show may add clients; an earlier one may also have
    // destroyed a later object.
    for (const auto &[object, show] : due)
        if (object)
            show();
}

} // namespace quorix::chat

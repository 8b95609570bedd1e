/*
 * Decides whether a message was cleared locally, and merges, loads and saves the marks that say
 * so. Both mark and set go through of, which holds the marks of one owner at a time and reads them
 * again when the owner changes. A change made by set goes into that map first and is then written
 * out as one JSON object for the owner.
 */
#include "ClearMarks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorix::store {

namespace {

// Rounds down for negative times too: 1999 gives 1 and -1 gives -1, where plain division would put
// -1 into second 0.
qint64 secondOf(qint64 ms) {
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

} // namespace

bool ClearMark::covers(qint64 timestamp, const QString &msgId) const {
    // A removed message, whatever its time says (the sender's clock in a push, the server's
    // in the history).
    if (ids.contains(msgId))
        return true;
    const qint64 second = secondOf(timestamp);
    const qint64 markSecond = secondOf(time);
    // With a mark at 5200, a message at 4999 is covered. One at 5900 falls in the same second 5
    // and is covered only if the mark names no ids.
    return second < markSecond || (second == markSecond && ids.isEmpty());
}

void ClearMarks::setStorage(Read read, Write write) {
    m_read = std::move(read);
    m_write = std::move(write);
    // Makes the next access drop the marks in memory and read through the new functions.
    m_loaded = false;
}

QString ClearMarks::keyFor(qint64 owner) {
    return QStringLiteral("clearMarks.") + QString::number(owner);
}

const QHash<QString, ClearMark> &ClearMarks::of(qint64 owner) const {
    if (m_loaded && owner == m_owner)
        return m_marks;
    m_owner = owner;
    // Set before the early return below; otherwise marks kept without storage would be cleared on
    // each access.
    m_loaded = true;
    m_marks.clear();
    if (!m_read || owner == 0)
        return m_marks;
    // A missing value or text that is not a JSON object ends as an empty object, and so as no
    // marks.
    const QJsonObject stored =
        QJsonDocument::fromJson(m_read(keyFor(owner)).value_or(QString()).toUtf8()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        ClearMark mark;
        mark.time = o.value(QLatin1String("time")).toInteger();
        const QJsonArray ids = o.value(QLatin1String("ids")).toArray();
        for (const QJsonValue &id : ids)
            mark.ids.append(id.toString());
        m_marks.insert(it.key(), mark);
    }
    return m_marks;
}

std::optional<ClearMark> ClearMarks::mark(qint64 owner, const QString &groupId) const {
    const auto &marks = of(owner);
    const auto it = marks.constFind(groupId);
    if (it == marks.constEnd())
        return std::nullopt;
    return *it;
}

void ClearMarks::set(qint64 owner, const QString &groupId, const ClearMark &mark) {
    if (owner == 0 || groupId.isEmpty())
        return;
    // Called for its effect: m_marks must hold this owner's marks before it is changed and written
    // under this owner's key.
    of(owner);
    ClearMark next = mark;
    const auto it = m_marks.constFind(groupId);
    if (it != m_marks.constEnd()) {
        // Clearing a conversation that shows nothing new keeps what the earlier clear knew.
        if (secondOf(it->time) > secondOf(mark.time))
            return;
        if (secondOf(it->time) == secondOf(mark.time)) {
            // Nothing named: the whole second is covered, by either mark.
            const bool wholeSecond = it->ids.isEmpty() || mark.ids.isEmpty();
            // The new mark's ids stay in front and earlier ones fill the rest up to MaxIds: 150
            // new and 80 other earlier ids keep 50 of the earlier.
            for (const QString &id : it->ids)
                if (!next.ids.contains(id) && next.ids.size() < ClearMark::MaxIds)
                    next.ids.append(id);
            // An empty list covers more than a list of names, so keeping the merged ids would
            // uncover messages of that second.
            if (wholeSecond)
                next.ids.clear();
            next.time = qMax(it->time, mark.time);
        }
    }
    m_marks.insert(groupId, next);
    if (!m_write)
        return;
    // The write replaces the owner's whole stored value, so the marks of all the owner's
    // conversations go into it, not just the changed one.
    QJsonObject stored;
    for (auto m = m_marks.cbegin(); m != m_marks.cend(); ++m) {
        QJsonArray ids;
        for (const QString &id : m->ids)
            ids.append(id);
        stored.insert(m.key(), QJsonObject{{QStringLiteral("time"), m->time}, {QStringLiteral("ids"), ids}});
    }
    m_write(keyFor(owner), QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

} // namespace quorix::store

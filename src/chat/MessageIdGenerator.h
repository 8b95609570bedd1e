// MessageIdGenerator: ids of messages this client sends — the send time in milliseconds as
// decimal text, as the server expects, but never the same id twice in one process: when
// the clock has not moved on (two sends in one millisecond, or a clock set back) the next
// id is the last one plus one. A repeated id would make the echo of the second message
// look like a duplicate of the first, and the cache would keep only one of them.
#pragma once

#include <QString>

namespace quorix::chat {

class MessageIdGenerator
{
public:
    // An id for a message sent at nowMs.
    QString next(qint64 nowMs)
    {
        m_last = nowMs > m_last ? nowMs : m_last + 1;
        return QString::number(m_last);
    }
    qint64 last() const { return m_last; }

private:
    qint64 m_last = 0;
};

} // namespace quorix::chat

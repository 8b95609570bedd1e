#pragma once
// ClearMarks: what the user removed locally from a conversation, remembered per user and
// conversation as a mark, so that nothing the server still holds brings it back (a catch-up, a
// history page, a late push). A mark names the newest message removed: its time, and the ids of
// the newest removed messages. The server's history gives times in whole seconds and pushes
// carry the sender's clock, so the ids decide first (a removed message is covered whatever time
// it comes with), then the second: a message of an earlier second is covered, one of the mark's
// second only when nothing was cached to name. Kept in the settings under
// "clearMarks.<user id>" as a JSON object: conversation id → {"time", "ids"}.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorix::store {

struct ClearMark {
    // How many of the newest removed ids a mark keeps.
    static constexpr int MaxIds = 200;

    qint64 time = 0;
    QStringList ids;

    // A message of this time and id lies at or before the mark.
    bool covers(qint64 timestamp, const QString &msgId) const;
};

class ClearMarks {
public:
    using Read = std::function<std::optional<QString>(const QString &key)>;
    using Write = std::function<void(const QString &key, const QString &value)>;

    // Without storage the marks live in memory only.
    void setStorage(Read read, Write write);

    std::optional<ClearMark> mark(qint64 owner, const QString &groupId) const;
    // Keeps mark for the conversation (a later mark replaces an earlier one; one that lies
    // before the kept one changes nothing).
    void set(qint64 owner, const QString &groupId, const ClearMark &mark);

    static QString keyFor(qint64 owner);

private:
    const QHash<QString, ClearMark> &of(qint64 owner) const;

    Read m_read;
    Write m_write;
    mutable qint64 m_owner = 0; // whose marks m_marks holds
    mutable bool m_loaded = false;
    mutable QHash<QString, ClearMark> m_marks;
};

} // namespace quorix::store

// DraftStore: the text typed in a conversation and not sent, per conversation and per user,
// kept in the settings box ("drafts.<user id>", a JSON object of conversation id → text) so it
// survives switching chats and restarts. A draft of only blanks is no draft. Writes are
// gathered for a second while the user types; leaving a chat, a change of user and flush()
// write at once. `draftChanged` tells the conversation list what to show.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace quorix {

class CurrentUser;
class StorageService;

namespace chat {

class DraftStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int SaveDelayMs = 1000;

    DraftStore(StorageService *storage, CurrentUser *user, QObject *parent = nullptr);
    ~DraftStore() override;

    // "" when the conversation has none.
    QString draft(const QString &groupId) const { return m_drafts.value(groupId); }
    const QHash<QString, QString> &drafts() const { return m_drafts; }
    // Keeps text as the conversation's draft (removes it when blank). The write follows
    // after SaveDelayMs, or now with saveNow.
    void setDraft(const QString &groupId, const QString &text, bool saveNow = false);
    // Writes a pending change now.
    void flush();

    // The settings key of a user's entries.
    static QString keyFor(qint64 userId);

signals:
    void draftChanged(const QString &groupId, const QString &text);
    // Every draft was replaced: another user signed in, or none is.
    void draftsReset();

private:
    void load();
    QCoro::Task<void> save(QString key, QString json);

    QPointer<StorageService> m_storage;
    CurrentUser *m_user;
    qint64 m_userId = 0; // whose drafts m_drafts holds
    QHash<QString, QString> m_drafts;
    QTimer m_saveTimer;
    bool m_dirty = false;
};

} // namespace chat
} // namespace quorix

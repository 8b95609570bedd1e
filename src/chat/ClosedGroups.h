// ClosedGroups: the groups the signed-in user can no longer write to — removed from them, or
// dismissed by their owner — per user, kept in the settings box ("closedGroups.<user id>", a
// JSON object of group id → "removed" or "dismissed") so a restart keeps the chat read-only.
// The conversation and its history stay until the user deletes them. A group whose information
// the server gives the user again (added back) is open again.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace quorix {

class CurrentUser;
class StorageService;

namespace chat {

class ClosedGroups : public QObject
{
    Q_OBJECT

public:
    static inline const QString Removed = QStringLiteral("removed");
    static inline const QString Dismissed = QStringLiteral("dismissed");
    // The settings key of a user's closed groups.
    static QString keyFor(qint64 userId);

    ClosedGroups(StorageService *storage, CurrentUser *user, QObject *parent = nullptr);

    // "" while the user may write to the group.
    QString reason(const QString &groupId) const { return m_closed.value(groupId); }
    bool isClosed(const QString &groupId) const { return m_closed.contains(groupId); }
    void close(const QString &groupId, const QString &reason);
    void reopen(const QString &groupId);

signals:
    // The group was closed or opened again (or every group: groupId "" after a change of user).
    void changed(const QString &groupId);

private:
    void load();
    void save();
    QCoro::Task<void> write(QString key, QString json);

    QPointer<StorageService> m_storage;
    CurrentUser *m_user;
    qint64 m_userId = 0;
    QHash<QString, QString> m_closed;
};

} // namespace chat
} // namespace quorix

/*
 * Holds one user's closed groups in memory as group id to reason and mirrors them to storage as a
 * single JSON object. A changed user id reloads the map, while close() and reopen() alter it
 * first, then save all of it, then signal. Lookups therefore answer from memory without waiting
 * for the write.
 */
#include "chat/ClosedGroups.h"

#include "chat/ChatLog.h"
#include "core/CurrentUser.h"
#include "net/StorageService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorix::chat {

QString ClosedGroups::keyFor(qint64 userId)
{
    return QStringLiteral("closedGroups.") + QString::number(userId);
}

ClosedGroups::ClosedGroups(StorageService *storage, CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_user(user)
{
    // A signal that leaves the id unchanged is ignored, so the map in memory is not replaced by
    // the stored one.
    connect(m_user, &CurrentUser::changed, this, [this] {
        if (m_user->id() != m_userId)
            load();
    });
    load();
}

void ClosedGroups::load()
{
    m_userId = m_user->id();
    // Clearing before the read means that user id 0, absent storage or a failed read leaves no
    // group closed, rather than the former user's.
    m_closed.clear();
    if (m_userId != 0 && m_storage) {
        try {
            const QString json = m_storage->setting(keyFor(m_userId)).value_or(QString());
            const QJsonObject stored = QJsonDocument::fromJson(json.toUtf8()).object();
            for (auto it = stored.begin(); it != stored.end(); ++it) {
                const QString reason = it.value().toString();
                // A value that is not a string becomes "" and is dropped here, like any unknown
                // reason.
                if (reason == Removed || reason == Dismissed)
                    m_closed.insert(it.key(), reason);
            }
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ 读取已关闭的群聊出错 " + QString::fromUtf8(e.what());
        }
    }
    emit changed(QString());
}

void ClosedGroups::close(const QString &groupId, const QString &reason)
{
    if (groupId.isEmpty() || m_userId == 0 || m_closed.value(groupId) == reason)
        return;
    m_closed.insert(groupId, reason);
    save();
    emit changed(groupId);
}

void ClosedGroups::reopen(const QString &groupId)
{
    if (!m_closed.remove(groupId))
        return;
    save();
    emit changed(groupId);
}

void ClosedGroups::save()
{
    if (!m_storage || m_userId == 0)
        return;
    QJsonObject stored;
    for (auto it = m_closed.cbegin(); it != m_closed.cend(); ++it)
        stored.insert(it.key(), it.value());
    write(keyFor(m_userId), QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

// Both arguments are taken by value: the coroutine's frame must own them while the write is
// suspended.
QCoro::Task<void> ClosedGroups::write(QString key, QString json)
{
    try {
        co_await m_storage->setItem(key, json);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 保存已关闭的群聊出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix::chat

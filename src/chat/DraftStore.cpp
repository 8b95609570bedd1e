/*
 * Edits land in memory at once and mark the map dirty; flush() then writes all of the user's
 * drafts as one JSON object. The timer, quitting, a change of user and destruction all end in
 * flush(), which does nothing when no change is pending.
 */
#include "chat/DraftStore.h"

#include "chat/ChatLog.h"
#include "core/CurrentUser.h"
#include "net/StorageService.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorix::chat {

DraftStore::DraftStore(StorageService *storage, CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_user(user)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &DraftStore::flush);
    // Saves before shutdown proceeds; by the time the destructor runs the storage may be gone, and
    // flush() then skips the write.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DraftStore::flush);
    connect(m_user, &CurrentUser::changed, this, [this] {
        if (m_user->id() != m_userId)
            load();
    });
    load();
}

DraftStore::~DraftStore()
{
    flush();
}

QString DraftStore::keyFor(qint64 userId)
{
    return QStringLiteral("drafts.") + QString::number(userId);
}

void DraftStore::load()
{
    // What the previous user typed is written under their key before it leaves memory.
    flush();
    // Set only after the flush above, since the key is built from this id.
    m_userId = m_user->id();
    m_drafts.clear();
    if (m_userId != 0) {
        try {
            const QString json = m_storage->setting(keyFor(m_userId)).value_or(QString());
            const QJsonObject stored = QJsonDocument::fromJson(json.toUtf8()).object();
            for (auto it = stored.begin(); it != stored.end(); ++it) {
                const QString text = it.value().toString();
                if (!text.trimmed().isEmpty())
                    m_drafts.insert(it.key(), text);
            }
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ 读取草稿出错 " + QString::fromUtf8(e.what());
        }
    }
    emit draftsReset();
}

void DraftStore::setDraft(const QString &groupId, const QString &text, bool saveNow)
{
    if (groupId.isEmpty() || m_userId == 0)
        return;
    const bool blank = text.trimmed().isEmpty();
    // Nothing changed: blank text with no draft held, or the same text again. A pending write is
    // still forced with saveNow, so leaving a chat right after typing "hi" does not wait for the
    // timer.
    if (blank ? !m_drafts.contains(groupId) : m_drafts.value(groupId) == text) {
        if (saveNow)
            flush();
        return;
    }
    if (blank)
        m_drafts.remove(groupId);
    else
        m_drafts.insert(groupId, text);
    m_dirty = true;
    emit draftChanged(groupId, blank ? QString() : text);
    // Starting a running timer restarts it: changes at 0, 600 and 1200 ms lead to one write at
    // 2200 ms.
    if (saveNow)
        flush();
    else
        m_saveTimer.start();
}

void DraftStore::flush()
{
    m_saveTimer.stop();
    if (!m_dirty || m_userId == 0 || !m_storage)
        return;
    // Cleared before the write finishes, so an edit made meanwhile marks the map dirty again. A
    // failed write is only logged; the next change writes the full set.
    m_dirty = false;
    QJsonObject stored;
    for (auto it = m_drafts.cbegin(); it != m_drafts.cend(); ++it)
        stored.insert(it.key(), it.value());
    save(keyFor(m_userId), QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

// Owns copies of its arguments, as flush() returns without waiting for the write.
QCoro::Task<void> DraftStore::save(QString key, QString json)
{
    try {
        co_await m_storage->setItem(key, json);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 保存草稿出错 " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix::chat

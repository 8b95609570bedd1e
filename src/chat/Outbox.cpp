/*
 * Holds the signed-in user's outgoing chat messages until the server's answer removes them, and
 * keeps them in a per-user setting so they survive a restart. An entry with a local file is
 * uploaded first, one at a time, then gets the file's address and joins the messages that pump
 * writes to the open socket in list order. An unanswered write is repeated after a timeout and
 * finally marked failed. Two tokens guard against late callbacks: the serial for timers, the
 * ticket for uploads.
 */
#include "chat/Outbox.h"

#include "chat/ChatLog.h"
#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "net/FilePickerHelper.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorix::chat {

Outbox::Outbox(StorageService *storage, CurrentUser *user, WebSocketManager *socket, FilePickerHelper *files,
               QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_user(user)
    , m_socket(socket)
    , m_files(files)
{
    // The signal can come for the same user; reloading then would cancel the running upload and
    // lose the send counts.
    connect(m_user, &CurrentUser::changed, this, [this] {
        if (m_user->id() != m_userId)
            load();
    });
    connect(m_socket, &WebSocketManager::opened, this, &Outbox::onOpened);
    load();
}

Outbox::~Outbox()
{
    if (m_ticket)
        m_ticket->cancel();
}

QString Outbox::keyFor(qint64 userId)
{
    return QStringLiteral("outbox.") + QString::number(userId);
}

// The pointer leads into m_entries and holds only until the list changes, so look the entry up
// again after a wait.
Outbox::Entry *Outbox::findEntry(const QString &id)
{
    for (Entry &entry : m_entries)
        if (entry.id() == id)
            return &entry;
    return nullptr;
}

const Outbox::Entry *Outbox::find(const QString &id) const
{
    return const_cast<Outbox *>(this)->findEntry(id);
}

void Outbox::load()
{
    if (m_ticket)
        m_ticket->cancel();
    // A suspended uploadEntry compares its ticket with this one, so dropping it keeps the old
    // user's upload from touching the new list.
    m_ticket.reset();
    m_uploading.clear();
    m_entries.clear();
    m_userId = m_user->id();
    if (m_userId != 0 && m_storage) {
        try {
            const QString json = m_storage->setting(keyFor(m_userId)).value_or(QString());
            const QJsonArray items = QJsonDocument::fromJson(json.toUtf8()).array();
            for (const QJsonValue &item : items) {
                const QJsonObject stored = item.toObject();
                Entry entry;
                entry.code = stored.value(QLatin1String("code")).toString();
                entry.message = stored.value(QLatin1String("message")).toObject();
                entry.localPath = stored.value(QLatin1String("localPath")).toString();
                // The state is not stored but derived from the path, so an entry that had failed
                // is tried again after a load.
                entry.state = entry.localPath.isEmpty() ? State::Sending : State::Uploading;
                if (entry.code.isEmpty() || entry.id().isEmpty() || entry.groupId().isEmpty()) {
                    qCWarning(lcChat) << "⚠️ 发件箱中有无法读取的消息，已跳过";
                    continue;
                }
                m_entries.append(entry);
            }
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ 读取发件箱出错 " + QString::fromUtf8(e.what());
        }
    }
    // Emitted once the list is complete and before any upload or write, so that later changes
    // refer to entries listeners can already find.
    emit reset();
    startNextUpload();
    pump();
}

// Storage errors pass through to the caller: add undoes its entry, while take and uploadEntry log
// and carry on with what is in memory.
void Outbox::save()
{
    if (!m_storage || m_userId == 0)
        return;
    if (m_entries.isEmpty()) {
        m_storage->removeSetting(keyFor(m_userId));
        return;
    }
    QJsonArray stored;
    for (const Entry &entry : std::as_const(m_entries)) {
        QJsonObject item;
        item.insert(QLatin1String("code"), entry.code);
        item.insert(QLatin1String("message"), entry.message);
        if (!entry.localPath.isEmpty())
            item.insert(QLatin1String("localPath"), entry.localPath);
        stored.append(item);
    }
    m_storage->putSetting(keyFor(m_userId), QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

void Outbox::add(const QString &code, const QJsonObject &message, const QString &localPath)
{
    if (m_userId == 0)
        throw std::runtime_error("no user is signed in");
    Entry entry;
    entry.code = code;
    entry.message = message;
    entry.localPath = localPath;
    entry.state = localPath.isEmpty() ? State::Sending : State::Uploading;
    m_entries.append(entry);
    // Stored before it is announced or sent: if storing fails, the entry is taken off again and
    // the caller gets the exception, with no signal emitted.
    try {
        save();
    } catch (...) {
        m_entries.removeLast();
        throw;
    }
    emit added(entry);
    startNextUpload();
    pump();
}

// Writes the entries that are ready and not awaiting an answer. A written entry stays Sending with
// inFlight set, and one still uploading does not hold back those after it.
void Outbox::pump()
{
    if (!m_socket->isOpen())
        return;
    // A copy of the ids: the list is not walked while a write's consequences may change it.
    QStringList due;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.state == State::Sending && !entry.inFlight)
            due.append(entry.id());
    for (const QString &id : std::as_const(due)) {
        Entry *entry = findEntry(id);
        if (!entry || !m_socket->isOpen())
            return;
        // Written at once, so the order of the outbox is the order on the wire.
        if (!m_socket->sendNow(entry->message, entry->code))
            return; // the connection's next opening sends it
        entry->inFlight = true;
        ++entry->sends;
        // m_serial only grows, so timers from earlier writes of this entry carry a smaller number
        // and check ignores them.
        entry->serial = ++m_serial;
        const quint64 serial = entry->serial;
        Clock::instance()->callAfter(AckTimeoutMs, this, [this, id, serial] { check(id, serial); });
    }
}

void Outbox::check(const QString &id, quint64 serial)
{
    Entry *entry = findEntry(id);
    if (!entry || entry->serial != serial || !entry->inFlight)
        return;
    entry->inFlight = false;
    // With a limit of 3, for example, the first and second timeouts send again and the third marks
    // the message failed.
    if (entry->sends >= MaxUnackedSends) {
        qCWarning(lcChat).noquote() << "⚠️ 消息多次发送未得到确认: " + id;
        entry->state = State::Failed;
        emit changed(*entry);
        return;
    }
    qCInfo(lcChat).noquote() << "🔁 消息未得到确认，重新发送: " + id;
    pump();
}

void Outbox::onOpened()
{
    // A new connection: what the old one carried may have been lost on the way, and what
    // failed gets its next chance.
    for (Entry &entry : m_entries) {
        entry.inFlight = false;
        entry.sends = 0;
        // Timers started on the old connection no longer match, so they cannot count against the
        // new one.
        ++entry.serial;
        // A failed upload still has its path and is left alone here; it waits for resend.
        if (entry.state == State::Failed && entry.localPath.isEmpty()) {
            entry.state = State::Sending;
            entry.error.clear();
            emit changed(entry);
        }
    }
    pump();
}

void Outbox::confirm(const QString &id)
{
    take(id, true);
}

void Outbox::refuse(const QString &id)
{
    take(id, false);
}

// An id that is not in the list is ignored without a signal, so a repeated confirmation does
// nothing.
void Outbox::take(const QString &id, bool sent)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id() != id)
            continue;
        const QString groupId = m_entries.at(i).groupId();
        m_entries.removeAt(i);
        try {
            save();
        } catch (const std::exception &e) {
            // The next echo or start confirms it again; the server keeps one copy.
            qCWarning(lcChat).noquote() << "❌ 保存发件箱出错 " + QString::fromUtf8(e.what());
        }
        emit removed(id, groupId, sent);
        return;
    }
}

void Outbox::resend(const QString &id)
{
    Entry *entry = findEntry(id);
    if (!entry || entry->state != State::Failed)
        return;
    // The path tells which step failed: with one the file is uploaded again, without one only the
    // message is sent.
    entry->state = entry->localPath.isEmpty() ? State::Sending : State::Uploading;
    entry->error.clear();
    entry->sends = 0;
    entry->inFlight = false;
    ++entry->serial;
    entry->uploadSent = 0;
    emit changed(*entry);
    startNextUpload();
    pump();
}

bool Outbox::cancel(const QString &id)
{
    Entry *entry = findEntry(id);
    // A message that went out may be with the server already: only the echo ends it.
    if (!entry || (entry->localPath.isEmpty() && entry->state != State::Failed))
        return false;
    // m_uploading stays set until the cancelled upload returns; uploadEntry then finds no entry
    // and starts the next one.
    if (id == m_uploading && m_ticket)
        m_ticket->cancel();
    refuse(id);
    return true;
}

void Outbox::startNextUpload()
{
    // m_uploading doubles as the lock that keeps uploads to one at a time; uploadEntry sets it
    // before its first wait.
    if (!m_uploading.isEmpty() || !m_files)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.state == State::Uploading && !entry.localPath.isEmpty()) {
            uploadEntry(entry.id());
            return;
        }
    }
}

// The id is taken by value because the coroutine outlives the caller's temporary.
QCoro::Task<void> Outbox::uploadEntry(QString id)
{
    QPointer<Outbox> self(this);
    Entry *entry = findEntry(id);
    if (!entry)
        co_return;
    m_uploading = id;
    auto ticket = std::make_shared<UploadTicket>();
    m_ticket = ticket;
    ticket->progress = [self, id](qint64 sent, qint64 total) {
        if (!self)
            return;
        if (Entry *e = self->findEntry(id)) {
            e->uploadSent = sent;
            e->uploadTotal = total;
            emit self->changed(*e);
        }
    };
    const QFileInfo info(entry->localPath);
    const PickedFile file{info.fileName(), info.size(), entry->localPath, {}};
    const QString address = co_await m_files->upload(UploadDir, file, ticket);
    if (!self || m_ticket != ticket)
        co_return; // another user's outbox was loaded meanwhile
    m_ticket.reset();
    m_uploading.clear();
    // The list may have changed during the wait, so the earlier pointer cannot be reused; null
    // means the entry was removed.
    entry = findEntry(id);
    if (entry && !ticket->cancelled) {
        // An empty address means the upload failed. The path is kept, so resend can upload again.
        if (address.isEmpty()) {
            entry->state = State::Failed;
            entry->error = ticket->timedOut ? QStringLiteral("timeout") : ticket->error;
            emit changed(*entry);
        } else {
            QJsonObject content = entry->message.value(QLatin1String("content")).toObject();
            content.insert(QLatin1String("fullPath"), address);
            // QJsonObject hands out copies, so the changed content has to be put back into the
            // message.
            entry->message.insert(QLatin1String("content"), content);
            // Cleared before saving, so that a restart sends the stored address instead of
            // uploading the file again.
            entry->localPath.clear();
            entry->state = State::Sending;
            try {
                save();
            } catch (const std::exception &e) {
                // Kept in memory: the address goes out now, and only a restart would upload again.
                qCWarning(lcChat).noquote() << "❌ 保存发件箱出错 " + QString::fromUtf8(e.what());
            }
            emit changed(*entry);
        }
    }
    // Reached after success, failure and cancelling alike, so one bad file does not block the
    // uploads behind it.
    startNextUpload();
    pump();
}

} // namespace quorix::chat

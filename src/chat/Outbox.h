// Outbox: every message the user sends, from the moment it is sent until the server's echo
// with its id comes back, kept per user in the settings box ("outbox.<user id>", a JSON array
// of {code, message, localPath}), written before add() returns, so that neither a dead
// connection, nor a crash, nor a restart loses it.
//
// Messages go out in the order they were added, whenever the connection opens (at once when it
// is open). A message whose echo has not come AckTimeoutMs after it was written is written
// again with the same id (the server keeps one copy per sender and id); after MaxUnackedSends
// unanswered writes it counts as failed until the user resends it or the connection opens
// again. A picture is uploaded first, one at a time (with progress, a time-out, cancel and
// retry), and its message goes out once the upload gave its address. The states live in
// memory only: after a restart everything is pending again.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace quorix {
class CurrentUser;
class FilePickerHelper;
class StorageService;
class WebSocketManager;
struct UploadTicket;

namespace chat {

class Outbox : public QObject
{
    Q_OBJECT

public:
    // The settings key of a user's entries.
    static QString keyFor(qint64 userId);
    static constexpr int AckTimeoutMs = 10'000;
    static constexpr int MaxUnackedSends = 3;
    // Where the chat's pictures are uploaded to.
    static inline const QString UploadDir = QStringLiteral("chattingFiles");

    enum class State { Uploading, Sending, Failed };

    struct Entry
    {
        QString code; // "Chatting"
        QJsonObject message; // the frame's message, its id included
        QString localPath; // a picture not uploaded yet; "" once uploaded and for the rest
        State state = State::Sending;
        QString error; // why it failed
        int sends = 0; // writes since the connection opened, none answered
        quint64 serial = 0; // the write the pending echo check belongs to
        bool inFlight = false; // written, waiting for the echo
        qint64 uploadSent = 0;
        qint64 uploadTotal = 0;

        QString id() const { return message.value(QLatin1String("id")).toString(); }
        QString groupId() const { return message.value(QLatin1String("chatGroupId")).toString(); }
    };

    Outbox(StorageService *storage, CurrentUser *user, WebSocketManager *socket, FilePickerHelper *files,
           QObject *parent = nullptr);
    ~Outbox() override;

    // Keeps the message (a picture: with the file still to upload) and sends it when it can.
    // Throws when it cannot be written; then nothing was kept.
    void add(const QString &code, const QJsonObject &message, const QString &localPath = QString());
    const QList<Entry> &entries() const { return m_entries; }
    const Entry *find(const QString &id) const;

    // The server's echo of a message of the user (from the push or the history): it is sent.
    void confirm(const QString &id);
    // The server refused the message for good (the other person checks friends first).
    void refuse(const QString &id);
    // A failed message (or upload) is tried again now.
    void resend(const QString &id);
    // A picture not sent yet, or a failed message, is given up; false when it cannot be.
    bool cancel(const QString &id);

signals:
    void added(const quorix::chat::Outbox::Entry &entry);
    // Its state or upload progress changed.
    void changed(const quorix::chat::Outbox::Entry &entry);
    // It left the outbox: sent (confirmed), refused or cancelled.
    void removed(const QString &id, const QString &groupId, bool confirmed);
    // Another user's outbox was loaded (or none).
    void reset();

private:
    // Drops the entry and tells whether the server took it (sent) or refused it.
    void take(const QString &id, bool sent);
    Entry *findEntry(const QString &id);
    void load();
    void save();
    void pump();
    void onOpened();
    void check(const QString &id, quint64 serial);
    void startNextUpload();
    QCoro::Task<void> uploadEntry(QString id);

    QPointer<StorageService> m_storage;
    CurrentUser *m_user;
    WebSocketManager *m_socket;
    FilePickerHelper *m_files;
    qint64 m_userId = 0;
    QList<Entry> m_entries;
    quint64 m_serial = 0;
    QString m_uploading; // the id whose picture is being uploaded
    std::shared_ptr<UploadTicket> m_ticket;
};

} // namespace chat
} // namespace quorix

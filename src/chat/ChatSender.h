// ChatSender: sending into a chat — a message as a "Chatting" frame, kept in the outbox until
// the server's echo puts it into the cache (the open chat shows it at once as the user's
// pending line, with its state, and the echo takes that line's place), the text of the input
// box (cleared once the outbox holds it), and pictures, each uploaded by the outbox as part of
// its pending message. Every send names its chat
// when it starts and keeps it, whatever is opened meanwhile. The lines the program writes
// itself (message type 0: a member left or was invited, the group renamed) go out whatever the
// group's restriction; the user's own messages are held back where the group does not let the
// user write: silently when the user is not (or not yet known as) a member, with the reason
// where only the owner may send (and then a picture picked is not uploaded).
#pragma once

#include "chat/MessageIdGenerator.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "store/records/ChatMsgModel.h"

#include <memory>
#include <optional>

namespace quorix {
struct PickedFile;
class CurrentUser;
class FilePickerHelper;
class LoadingOverlayState;
class ToastService;
class WebSocketManager;
} // namespace quorix

namespace quorix::chat {

class ChatPageModel;
class Outbox;

class ChatSender : public QObject
{
    Q_OBJECT

public:
    static constexpr int ImageGapMs = 500;

    struct GroupOverride
    {
        std::optional<QString> groupId, groupName, groupAvatar;
        std::optional<qint64> groupType, memberCounts;
    };

    ChatSender(ChatPageModel *chat, WebSocketManager *socket, ToastService *toast, LoadingOverlayState *overlay,
               FilePickerHelper *filePicker, CurrentUser *user, QObject *parent = nullptr);

    // The outbox that keeps what is sent (not owned); without one a message goes straight to
    // the connection and is lost with it.
    void setOutbox(Outbox *outbox);
    Outbox *outbox() const { return m_outbox; }

    // Sends one message into group.groupId (by default the open chat), its group fields taken
    // from that conversation unless given; returns whether it is on its way: in the outbox, or
    // (without an outbox) written to the connection (false also for the refusals).
    // localPicture: a picture file the outbox uploads before the message goes out.
    QCoro::Task<bool> sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group = {},
                              QString localPicture = {});
    // The input box's text; clears it once sent.
    QCoro::Task<bool> sendText();
    // A text into groupId, the input box left alone (an answer typed into a notification).
    QCoro::Task<bool> sendTextTo(QString groupId, QString text);
    // Picks pictures, uploads them and sends them.
    QCoro::Task<void> sendImages();
    // Sends uploaded image addresses in order, 500 ms apart, behind the loading overlay, into
    // groupId (by default the open chat).
    QCoro::Task<void> sendImagePaths(QStringList paths, QString groupId = QString());

    // Of files offered by dropping or pasting, the local ones that are pictures, in order; the
    // user is told when some are not.
    QStringList picturesAmong(const QList<QUrl> &urls);
    // The pictures on the clipboard: an image (kept as a PNG file until the program ends) or
    // picture files; empty when it holds neither, so that the text is pasted as usual.
    QStringList picturesOnClipboard();
    // Uploads local picture files and sends them into the open chat as the picture button does.
    QCoro::Task<void> sendLocalPictures(QStringList paths);
    // The open chat shows the pending messages of its conversation (after it was filled anew).
    void showPending();

    // Id generation and time of sends are kept here so the id is unique per process.
    MessageIdGenerator &idGenerator() { return m_ids; }

private:
    // The user's own messages may go into groupId; when only its owner may send, the user is
    // told so and false comes back.
    bool mayWrite(const QString &groupId);
    QCoro::Task<void> uploadAndSend(QList<PickedFile> files, QString groupId);
    QCoro::Task<bool> deliver(QJsonObject frame, QString localPicture);
    std::shared_ptr<store::ChatMsgModel> pendingRow(const QJsonObject &message, const QString &localPicture) const;
    void showEntryState(const QString &msgKey, int state, qint64 sent, qint64 total);
    QString keyOf(const QString &id) const;

    ChatPageModel *m_chat;
    Outbox *m_outbox = nullptr;
    WebSocketManager *m_socket;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    FilePickerHelper *m_filePicker;
    CurrentUser *m_user;
    // Counted up as each session ends (its user record goes).
    quint64 m_session = 0;
    MessageIdGenerator m_ids;
    std::unique_ptr<QTemporaryDir> m_pasted;
    int m_pastedCount = 0;
};

} // namespace quorix::chat

// ChatSender: sending into a chat — a message as a "Chatting" frame over the WebSocket (the
// server's echo, not the send, puts it into the cache and the list), the text of the input
// box, and picked pictures uploaded and sent half a second apart. Every send names its chat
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

    // Sends one message into group.groupId (by default the open chat), its group fields taken
    // from that conversation unless given; returns whether it went out (false also for the
    // refusals).
    QCoro::Task<bool> sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group = {});
    // The input box's text; clears it once sent.
    QCoro::Task<bool> sendText();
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

    // Id generation and time of sends are kept here so the id is unique per process.
    MessageIdGenerator &idGenerator() { return m_ids; }

private:
    // The user's own messages may go into groupId; when only its owner may send, the user is
    // told so and false comes back.
    bool mayWrite(const QString &groupId);
    QCoro::Task<void> uploadAndSend(QList<PickedFile> files, QString groupId);

    ChatPageModel *m_chat;
    WebSocketManager *m_socket;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    FilePickerHelper *m_filePicker;
    CurrentUser *m_user;
    MessageIdGenerator m_ids;
    std::unique_ptr<QTemporaryDir> m_pasted;
    int m_pastedCount = 0;
};

} // namespace quorix::chat

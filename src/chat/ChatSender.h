// ChatSender: sending into the open chat — a message as a "Chatting" frame over the WebSocket
// (the server's echo, not the send, puts it into the cache and the list), the text of the
// input box, and picked pictures uploaded and sent half a second apart. It refuses silently
// where the chat does not let the user write (not a member, sending restricted).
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

    // Sends one message; returns whether it went out (false also for the silent refusals).
    QCoro::Task<bool> sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group = {});
    // The input box's text; clears it once sent.
    QCoro::Task<bool> sendText();
    // Picks pictures, uploads them and sends them.
    QCoro::Task<void> sendImages();
    // Sends uploaded image addresses in order, 500 ms apart, behind the loading overlay.
    QCoro::Task<void> sendImagePaths(QStringList paths);

    // Of files offered by dropping or pasting, the local ones that are pictures, in order; the
    // user is told when some are not.
    QStringList picturesAmong(const QList<QUrl> &urls);
    // The pictures on the clipboard: an image (kept as a PNG file until the program ends) or
    // picture files; empty when it holds neither, so that the text is pasted as usual.
    QStringList picturesOnClipboard();
    // Uploads local picture files and sends them as the picture button does.
    QCoro::Task<void> sendLocalPictures(QStringList paths);

    // Id generation and time of sends are kept here so the id is unique per process.
    MessageIdGenerator &idGenerator() { return m_ids; }

private:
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

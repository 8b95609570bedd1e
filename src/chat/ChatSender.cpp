#include "chat/ChatSender.h"

#include "chat/ChatLog.h"
#include "chat/ChatPageModel.h"
#include "chat/ClockDelay.h"
#include "chat/wire/SendMsgParam.h"
#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "net/FilePickerHelper.h"
#include "realtime/WebSocketManager.h"
#include "store/records/ChatCodes.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace quorix::chat {

namespace {

// A one-entry message body. (Built outside the coroutines: GCC 12 cannot compile a braced
// initializer list inside a coroutine body.)
QJsonObject bodyWith(const QString &key, const QString &value)
{
    QJsonObject body;
    body.insert(key, value);
    return body;
}

} // namespace

ChatSender::ChatSender(ChatPageModel *chat, WebSocketManager *socket, ToastService *toast, LoadingOverlayState *overlay,
                       FilePickerHelper *filePicker, CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_chat(chat)
    , m_socket(socket)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_filePicker(filePicker)
    , m_user(user)
{
}

bool ChatSender::mayWrite(const QString &groupId)
{
    const QString refusal = m_chat->restrictionOf(groupId);
    if (refusal.isEmpty())
        return true;
    m_toast->showToast(refusal, QStringLiteral("err"));
    return false;
}

QCoro::Task<bool> ChatSender::sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group)
{
    const std::optional<SessionUser> me = m_user->user();
    if (!me) {
        qCWarning(lcChat) << "⚠️ sendMsg: 当前没有已加载的用户";
        co_return false;
    }
    const QString groupId = group.groupId.value_or(m_chat->chatGroupId());
    if (groupId.isEmpty() || groupId == store::NoticeGroupId)
        co_return false;
    // Removed from the group, or the group was dismissed: nothing goes out.
    if (m_chat->isClosed(groupId))
        co_return false;
    const auto chat = m_chat->conversation(groupId);
    // The lines the program writes itself tell the group what happened (a member left, was
    // invited): they go out whatever the restriction. Only what the user writes is held back.
    if (messageType != store::SystemLine) {
        const bool open = groupId == m_chat->chatGroupId();
        if (open && chat && chat->groupType == store::GroupChat && !m_chat->memberList()->contains(me->id))
            co_return false;
        if (!mayWrite(groupId))
            co_return false;
    }

    SendMsgParam p;
    const qint64 now = Clock::instance()->nowMs();
    p.id = m_ids.next(now);
    p.chatGroupId = groupId;
    p.userId = me->id;
    p.meFlag = true;
    p.userName = me->userName;
    p.userAvatar = me->avatar;
    p.mobile = me->mobile;
    p.messageType = messageType;
    p.contentType = contentType;
    p.content = content;
    p.timestamp = now;
    p.platFrom = 1;
    p.showTimeFlag = false;
    p.groupName = group.groupName.value_or(chat ? chat->groupName : QString());
    p.groupType = group.groupType.value_or(chat ? chat->groupType : store::GroupChat);
    p.memberCounts = group.memberCounts.value_or(chat ? chat->memberCounts : 0);
    p.groupAvatar = group.groupAvatar.value_or(chat ? chat->groupAvatar : QString());

    QPointer<ChatSender> self(this);
    const QJsonObject frame = p.toJson();
    const QString code = QStringLiteral("Chatting");
    const bool sent = co_await m_socket->sendMessage(frame, code);
    if (self && !sent)
        m_toast->showToast(QStringLiteral("发送失败，稍后再试"), QStringLiteral("err"));
    co_return sent;
}

QCoro::Task<bool> ChatSender::sendText()
{
    const QString text = m_chat->inputText();
    if (text.isEmpty())
        co_return false;
    const QString groupId = m_chat->chatGroupId();
    const QJsonObject body = bodyWith(QStringLiteral("text"), text);
    QPointer<ChatSender> self(this);
    GroupOverride into;
    into.groupId = groupId;
    const bool sent = co_await sendMsg(store::UserMessage, store::TextContent, body, into);
    // What was typed stays until it went out; a picture sent meanwhile leaves it alone.
    if (self && sent)
        m_chat->textSent(groupId, text);
    co_return sent;
}

QCoro::Task<void> ChatSender::sendImages()
{
    QPointer<ChatSender> self(this);
    const QString groupId = m_chat->chatGroupId();
    if (groupId.isEmpty() || !mayWrite(groupId))
        co_return;
    QStringList chosen;
    try {
        const QString dir = QStringLiteral("chattingFiles");
        chosen = co_await m_filePicker->pickFiles(dir, true, false);
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ selectSingleImage 出错 " + QString::fromUtf8(e.what());
        co_return;
    }
    if (!self || chosen.isEmpty())
        co_return;
    QList<PickedFile> files;
    for (const QString &path : std::as_const(chosen)) {
        const QFileInfo info(path);
        files.append({info.fileName(), info.size(), path, {}});
    }
    co_await uploadAndSend(files, groupId);
}

QCoro::Task<void> ChatSender::uploadAndSend(QList<PickedFile> files, QString groupId)
{
    // The group may have been restricted while the pictures were chosen: then none is uploaded.
    if (files.isEmpty() || m_chat->isClosed(groupId) || !mayWrite(groupId))
        co_return;
    QPointer<ChatSender> self(this);
    QStringList addresses;
    try {
        addresses = co_await m_filePicker->uploadFiles(files, QStringLiteral("chattingFiles"));
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 发送图片出错 " + QString::fromUtf8(e.what());
        if (self)
            m_overlay->hide();
        co_return;
    }
    if (self)
        co_await sendImagePaths(addresses, groupId);
}

QCoro::Task<void> ChatSender::sendImagePaths(QStringList paths, QString groupId)
{
    if (groupId.isEmpty())
        groupId = m_chat->chatGroupId();
    // A failed upload leaves an empty address: it is not sent, and the user is told.
    const qsizetype picked = paths.size();
    paths.removeAll(QString());
    if (paths.size() < picked)
        m_toast->showToast(QStringLiteral("图片上传失败，未发送"), QStringLiteral("err"));
    if (paths.isEmpty()) {
        // The upload leaves its overlay for the sending to hide.
        m_overlay->hide();
        co_return;
    }
    QPointer<ChatSender> self(this);
    m_overlay->show();
    GroupOverride into;
    into.groupId = groupId;
    try {
        for (const QString &path : std::as_const(paths)) {
            co_await ClockDelay::wait(ImageGapMs);
            if (!self)
                co_return;
            const QJsonObject body = bodyWith(QStringLiteral("fullPath"), path);
            co_await sendMsg(store::UserMessage, store::ImageContent, body, into);
            if (!self)
                co_return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ selectSingleImage 出错 " + QString::fromUtf8(e.what());
    }
    if (self)
        m_overlay->hide();
}

} // namespace quorix::chat

namespace quorix::chat {

QStringList ChatSender::picturesAmong(const QList<QUrl> &urls)
{
    QStringList pictures;
    bool refused = false;
    for (const QUrl &url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // By content, not by name: a renamed file is judged by what it holds.
        if (!path.isEmpty() && QFileInfo(path).isFile() && QImageReader(path).canRead())
            pictures.append(path);
        else
            refused = true;
    }
    if (refused)
        m_toast->showToast(strings().onlyPicturesCanBeSent(), QStringLiteral("err"));
    return pictures;
}

QStringList ChatSender::picturesOnClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return {};
        if (!m_pasted)
            m_pasted = std::make_unique<QTemporaryDir>();
        const QString path = m_pasted->filePath(QStringLiteral("pasted-%1.png").arg(++m_pastedCount));
        if (!m_pasted->isValid() || !image.save(path, "PNG")) {
            m_toast->showToast(strings().pictureNotReadable(), QStringLiteral("err"));
            return {};
        }
        return {path};
    }
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        const bool anyLocal = std::any_of(urls.begin(), urls.end(), [](const QUrl &u) { return u.isLocalFile(); });
        if (anyLocal)
            return picturesAmong(urls);
    }
    return {};
}

QCoro::Task<void> ChatSender::sendLocalPictures(QStringList paths)
{
    QList<PickedFile> files;
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        files.append({info.fileName(), info.size(), path, {}});
    }
    const QString groupId = m_chat->chatGroupId();
    if (files.isEmpty() || groupId.isEmpty())
        co_return;
    co_await uploadAndSend(files, groupId);
}

} // namespace quorix::chat

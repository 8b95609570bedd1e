/*
 * Turns typed text and chosen, dropped or pasted pictures into chat messages and gets them on
 * their way. Every send passes through sendMsg, which checks the user, the group and its
 * restriction, fills one frame and hands it to deliver. With an outbox set, deliver only stores
 * the frame, and the outbox's signals then add the pending rows of the open chat and update their
 * state; without one, the frame goes straight to the socket. Picture sends note m_session before
 * they wait and compare it afterwards, so that work begun for one user is dropped when the session
 * ends.
 */
#include "chat/ChatSender.h"

#include "chat/ChatLog.h"
#include "chat/ChatPageModel.h"
#include "chat/ClockDelay.h"
#include "chat/Outbox.h"
#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "net/FilePickerHelper.h"
#include "realtime/WebSocketManager.h"
#include "store/records/ChatCodes.h"
#include "store/records/JsonValues.h"
#include "store/records/RecordKeys.h"
#include "wire/RecordConverters.h"
#include "wire/SendMsgParam.h"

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
    // A session ends as its user record goes: what was picked or uploaded for it is not sent
    // in the next one (whose user, outbox and groups are another's).
    connect(m_user, &CurrentUser::changed, this, [this] {
        // A count rather than a flag: a coroutine that noted the old number still sees the change
        // when the next user has signed in before it resumes.
        if (!m_user->isSet())
            ++m_session;
    });
}

// Not a silent query: a refusal also shows its text as a toast, so call it only where the user
// should be told.
bool ChatSender::mayWrite(const QString &groupId)
{
    const QString refusal = m_chat->restrictionOf(groupId);
    if (refusal.isEmpty())
        return true;
    m_toast->showToast(refusal, ToastService::Error);
    return false;
}

// Yields false when a check refuses the message or it could not be handed on. With an outbox, true
// means the message was kept there, not that the server has it.
QCoro::Task<bool> ChatSender::sendMsg(qint64 messageType, qint64 contentType, QJsonObject content, GroupOverride group,
                                      QString localPicture)
{
    const std::optional<SessionUser> me = m_user->user();
    if (!me) {
        qCWarning(lcChat) << "⚠️ sendMsg: 当前没有已加载的用户";
        co_return false;
    }
    // The open chat is used only when the override carries no group id. An override holding an
    // empty id stays empty and is refused by the next test.
    const QString groupId = group.groupId.value_or(m_chat->chatGroupId());
    if (groupId.isEmpty() || groupId == store::NoticeGroupId)
        co_return false;
    // Removed from the group, or the group was dismissed: nothing goes out.
    if (m_chat->isClosed(groupId))
        co_return false;
    // May be null when no conversation row is known for the group, hence the fallbacks where the
    // frame is filled.
    const auto chat = m_chat->conversation(groupId);
    // The lines the program writes itself tell the group what happened (a member left, was
    // invited): they go out whatever the restriction. Only what the user writes is held back.
    if (messageType != store::SystemLine) {
        // The member list belongs to the open chat, so it can only judge a message for that chat;
        // for another group only the restriction is checked. A user missing from the list is
        // refused without a toast.
        const bool open = groupId == m_chat->chatGroupId();
        if (open && chat && chat->groupType == store::GroupChat && !m_chat->memberList()->contains(me->id))
            co_return false;
        if (!mayWrite(groupId))
            co_return false;
    }

    wire::SendMsgParam p;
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
    // Override first, then the conversation row, then a default. sendText overrides only the group
    // id, so its name, type, count and avatar come from the row; with no row they become an empty
    // name, GroupChat, 0 and an empty avatar.
    p.groupName = group.groupName.value_or(chat ? chat->groupName : QString());
    p.groupType = group.groupType.value_or(chat ? chat->groupType : store::GroupChat);
    p.memberCounts = group.memberCounts.value_or(chat ? chat->memberCounts : 0);
    p.groupAvatar = group.groupAvatar.value_or(chat ? chat->groupAvatar : QString());

    co_return co_await deliver(p.toJson(), localPicture);
}

// The last step of every send. The outbox takes precedence and the socket is not touched here when
// one is set; its result is known at once, while the socket's has to be awaited.
QCoro::Task<bool> ChatSender::deliver(QJsonObject frame, QString localPicture)
{
    const QString code = QStringLiteral("Chatting");
    if (m_outbox) {
        try {
            m_outbox->add(code, frame, localPicture);
            co_return true;
        } catch (const std::exception &e) {
            // Not kept, so not sent: what was typed stays in the input.
            qCWarning(lcChat).noquote() << "❌ 消息无法保存到发件箱 " + QString::fromUtf8(e.what());
            m_toast->showToast(QStringLiteral("发送失败，稍后再试"), ToastService::Error);
            co_return false;
        }
    }
    // The sender can be destroyed during the wait. The result lives in the coroutine and can still
    // be returned, but the toast is a member and needs the check.
    QPointer<ChatSender> self(this);
    const bool sent = co_await m_socket->sendMessage(frame, code);
    if (self && !sent)
        m_toast->showToast(QStringLiteral("发送失败，稍后再试"), ToastService::Error);
    co_return sent;
}

// Call this once with an outbox: nothing here disconnects, so a second call would run the message
// list's resend and cancel handlers twice.
void ChatSender::setOutbox(Outbox *outbox)
{
    m_outbox = outbox;
    if (!outbox)
        return;
    connect(outbox, &Outbox::added, this, [this](const Outbox::Entry &entry) {
        // Entries of other chats get no row now; showPending picks them up from the outbox when
        // their chat is the open one. The second test matters when no chat is open, since an entry
        // without a group would otherwise match the empty id.
        if (entry.groupId() != m_chat->chatGroupId() || m_chat->chatGroupId().isEmpty())
            return;
        const auto row = pendingRow(entry.message, entry.localPath);
        if (!m_chat->messages()->insert(row))
            return; // the echo came first
        showEntryState(row->msgKey, int(entry.state), entry.uploadSent, entry.uploadTotal);
        m_chat->setTimeFlag();
    });
    connect(outbox, &Outbox::changed, this, [this](const Outbox::Entry &entry) {
        if (entry.groupId() == m_chat->chatGroupId())
            showEntryState(keyOf(entry.id()), int(entry.state), entry.uploadSent, entry.uploadTotal);
    });
    connect(outbox, &Outbox::removed, this, [this](const QString &id, const QString &groupId, bool confirmed) {
        if (groupId != m_chat->chatGroupId())
            return;
        const QString key = keyOf(id);
        // Done for both outcomes, so a row that stays, whether confirmed or found in the cache, no
        // longer shows as pending.
        m_chat->messages()->setSendState(key, ChatMessageListModel::SendState::Sent);
        // Given up: the line goes, unless the server put one of its own in its place.
        if (!confirmed && !m_chat->store()->hasChatMsg(key))
            m_chat->messages()->remove(key);
    });
    // The signal names no entry, so the open chat's list is read again instead of being patched
    // row by row.
    connect(outbox, &Outbox::reset, this, [this] {
        if (!m_chat->chatGroupId().isEmpty())
            m_chat->getChatMsgList();
    });
    // The list names rows by message key and the outbox by entry id; idOf leads back from what
    // keyOf built.
    connect(m_chat->messages(), &ChatMessageListModel::resendRequested, this,
            [this](const QString &key) { m_outbox->resend(store::RecordKeys::idOf(key)); });
    connect(m_chat->messages(), &ChatMessageListModel::cancelRequested, this,
            [this](const QString &key) { m_outbox->cancel(store::RecordKeys::idOf(key)); });
}

// The key is built from the message id and the signed-in user's id. pendingRow converts with the
// same user id, which is how later outbox signals find the row it made.
QString ChatSender::keyOf(const QString &id) const
{
    return store::RecordKeys::message(id, m_user->id());
}

// A state other than Uploading or Failed shows as Sending. Progress is a fraction: 250 of 1000
// bytes gives 0.25, and an unknown total of 0 gives 0.0 instead of a division by zero.
void ChatSender::showEntryState(const QString &msgKey, int state, qint64 sent, qint64 total)
{
    using SendState = ChatMessageListModel::SendState;
    const SendState shown = state == int(Outbox::State::Uploading) ? SendState::Uploading
                            : state == int(Outbox::State::Failed)  ? SendState::Failed
                                                                   : SendState::Sending;
    m_chat->messages()->setSendState(msgKey, shown, total > 0 ? double(sent) / double(total) : 0.0);
}

// Builds the row to display from the stored frame. The file address goes into a copy, so the frame
// the outbox will send never carries a local path.
std::shared_ptr<store::ChatMsgModel> ChatSender::pendingRow(const QJsonObject &message,
                                                            const QString &localPicture) const
{
    wire::SendMsgParam p = wire::SendMsgParam::fromJson(message);
    QJsonObject content = p.contentObject();
    // Until it is uploaded the picture shows from its file.
    if (!localPicture.isEmpty())
        content.insert(QStringLiteral("fullPath"), QUrl::fromLocalFile(localPicture).toString());
    p.content = content;
    return std::make_shared<store::ChatMsgModel>(wire::cachedMessage(p, m_user->id()));
}

// Adds the open chat's waiting messages to the list from the outbox's entries, for those the added
// signal did not put there.
void ChatSender::showPending()
{
    if (!m_outbox || m_chat->chatGroupId().isEmpty())
        return;
    bool shown = false;
    for (const Outbox::Entry &entry : m_outbox->entries()) {
        if (entry.groupId() != m_chat->chatGroupId())
            continue;
        // Caught per entry, so one that cannot be converted is logged and the others still appear.
        try {
            const auto row = pendingRow(entry.message, entry.localPath);
            // insert also gives false for a row already listed; contains lets such a row have its
            // state refreshed all the same.
            if (m_chat->messages()->insert(row) || m_chat->messages()->contains(row->msgKey)) {
                showEntryState(row->msgKey, int(entry.state), entry.uploadSent, entry.uploadTotal);
                shown = true;
            }
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ 无法显示待发送的消息 " + QString::fromUtf8(e.what());
        }
    }
    if (shown)
        m_chat->setTimeFlag();
}

QCoro::Task<bool> ChatSender::sendText()
{
    // Text and group are noted before the wait, because the user may type on or open another chat
    // meanwhile. textSent needs both to decide what to empty.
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

// Sends into a given group without touching the input. Text of blanks alone is refused, but
// accepted text goes out as given, not trimmed.
QCoro::Task<bool> ChatSender::sendTextTo(QString groupId, QString text)
{
    if (groupId.isEmpty() || text.trimmed().isEmpty())
        co_return false;
    GroupOverride into;
    into.groupId = groupId;
    const QJsonObject body = bodyWith(QStringLiteral("text"), text);
    co_return co_await sendMsg(store::UserMessage, store::TextContent, body, into);
}

QCoro::Task<void> ChatSender::sendImages()
{
    QPointer<ChatSender> self(this);
    // Group and session are fixed before the file dialog opens, so the pictures go to the chat
    // they were picked for even if another one is open when it closes.
    const QString groupId = m_chat->chatGroupId();
    const quint64 session = m_session;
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
    // The self test must come first, since m_session is itself a member of the sender.
    if (!self || chosen.isEmpty() || session != m_session)
        co_return;
    QList<PickedFile> files;
    for (const QString &path : std::as_const(chosen)) {
        const QFileInfo info(path);
        files.append({info.fileName(), info.size(), path, {}});
    }
    co_await uploadAndSend(files, groupId);
}

// Two routes: with an outbox each picture becomes a pending message at once; without one all are
// uploaded first and sendImagePaths sends the resulting addresses.
QCoro::Task<void> ChatSender::uploadAndSend(QList<PickedFile> files, QString groupId)
{
    // The group may have been restricted while the pictures were chosen: then none is uploaded.
    if (files.isEmpty() || m_chat->isClosed(groupId) || !mayWrite(groupId))
        co_return;
    QPointer<ChatSender> self(this);
    if (m_outbox) {
        // Each picture is a pending message of its own at once; the outbox uploads them in
        // order and sends each when its address is known. Nothing covers the window.
        GroupOverride into;
        into.groupId = groupId;
        for (const PickedFile &file : std::as_const(files)) {
            // The address is still empty here; the file's path travels beside the body to the
            // outbox. The first picture not kept ends the loop, while those before it stay
            // pending.
            const bool kept = co_await sendMsg(store::UserMessage, store::ImageContent,
                                               bodyWith(QStringLiteral("fullPath"), QString()), into, file.path);
            if (!self || !kept)
                co_return;
        }
        co_return;
    }
    const quint64 session = m_session;
    QStringList addresses;
    try {
        addresses = co_await m_filePicker->uploadFiles(files, QStringLiteral("chattingFiles"));
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ 发送图片出错 " + QString::fromUtf8(e.what());
        if (self)
            m_overlay->hide();
        co_return;
    }
    if (!self)
        co_return;
    // The addresses belong to the ended session and are dropped. sendImagePaths, which would hide
    // the overlay, is not reached, so it is hidden here.
    if (session != m_session) {
        m_overlay->hide();
        co_return;
    }
    co_await sendImagePaths(addresses, groupId);
}

// An empty groupId stands for the chat open when the call starts.
QCoro::Task<void> ChatSender::sendImagePaths(QStringList paths, QString groupId)
{
    if (groupId.isEmpty())
        groupId = m_chat->chatGroupId();
    // A failed upload leaves an empty address: it is not sent, and the user is told.
    const qsizetype picked = paths.size();
    // With three addresses of which one is empty, picked is 3 and two remain: the user is told and
    // two are sent. With all three empty the user is told and nothing is sent.
    paths.removeAll(QString());
    if (paths.size() < picked)
        m_toast->showToast(QStringLiteral("图片上传失败，未发送"), ToastService::Error);
    if (paths.isEmpty()) {
        // The upload leaves its overlay for the sending to hide.
        m_overlay->hide();
        co_return;
    }
    QPointer<ChatSender> self(this);
    const quint64 session = m_session;
    m_overlay->show();
    GroupOverride into;
    into.groupId = groupId;
    try {
        for (const QString &path : std::as_const(paths)) {
            // The wait comes before each picture, the first included, so three pictures take at
            // least three times ImageGapMs.
            co_await ClockDelay::wait(ImageGapMs);
            if (!self)
                co_return;
            // Leaves the loop rather than the coroutine, so that the overlay is still hidden
            // below.
            if (session != m_session)
                break;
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

// Returns the usable paths in their given order. However many entries are refused, there is one
// toast: a picture, a folder and a web address yield one path and one message.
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
        m_toast->showToast(strings().onlyPicturesCanBeSent(), ToastService::Error);
    return pictures;
}

// Image data wins over addresses when the clipboard holds both. An empty result means there is
// nothing to send.
QStringList ChatSender::picturesOnClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return {};
        // Created at the first paste and kept as a member, because the files must still exist when
        // they are uploaded later; the directory is removed along with the sender.
        if (!m_pasted)
            m_pasted = std::make_unique<QTemporaryDir>();
        // The running number gives each paste its own file: after pasted-1.png comes pasted-2.png,
        // so an earlier picture still waiting to be sent is not overwritten.
        const QString path = m_pasted->filePath(QStringLiteral("pasted-%1.png").arg(++m_pastedCount));
        if (!m_pasted->isValid() || !image.save(path, "PNG")) {
            m_toast->showToast(strings().pictureNotReadable(), ToastService::Error);
            return {};
        }
        return {path};
    }
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Copied web links alone are passed over without a toast. One local file among them is
        // enough to send the whole list through picturesAmong, which then reports the rest as
        // refused.
        const bool anyLocal = std::any_of(urls.begin(), urls.end(), [](const QUrl &u) { return u.isLocalFile(); });
        if (anyLocal)
            return picturesAmong(urls);
    }
    return {};
}

// Joins the picked pictures' route at uploadAndSend, which makes the closed and restricted checks,
// so none are made here.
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

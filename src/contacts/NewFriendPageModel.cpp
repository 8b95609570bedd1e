#include "contacts/NewFriendPageModel.h"

#include "chat/ChatPageModel.h"
#include "contacts/ContactsLog.h"
#include "contacts/FriendApplyListModel.h"
#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "store/records/ChatCodes.h"

#include <QPointer>

namespace quorix::contacts {

NewFriendPageModel::NewFriendPageModel(ApiService *api, ToastService *toast, CurrentUser *user,
                                       chat::ChatPageModel *chat, FriendApplyListModel *requests, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
    , m_user(user)
    , m_chat(chat)
    , m_requests(requests)
{
}

NewFriendPageModel *NewFriendPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<NewFriendPageModel>();
}

void NewFriendPageModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void NewFriendPageModel::useHandleFriendApply(int row)
{
    // A row without a request is ignored.
    if (const auto request = m_requests->requestAt(row))
        accept(*request);
}

void NewFriendPageModel::useUnHandleFriendApply(qint64 id)
{
    reject(id);
}

QCoro::Task<void> NewFriendPageModel::accept(wire::FriendApplyItemJson request)
{
    if (m_busy)
        co_return;
    QPointer<NewFriendPageModel> self(this);
    setBusy(true);
    try {
        const QJsonObject body{{"applyUserId", request.id}, {"status", 1}};
        const ApiReply reply = co_await m_api->post(AcceptPath, body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            emit applyHandled(true);
            const qint64 me = m_user->id();
            const QString myName = m_user->user() ? m_user->user()->userName : QString();
            const QString friendName = request.userName;
            const qint64 friendId = request.id;
            // The greeting goes into the chat the server named, whatever is open by now; when
            // there is none (the user was told why), nothing is sent.
            const QString groupId = co_await m_chat->createSingleChat(friendName, friendId, me);
            if (!self)
                co_return;
            // (Told after the chat exists: a toast within 2 s of another is not shown, and the
            // failure to create the chat is the one the user must see.)
            if (!groupId.isEmpty()) {
                m_toast->showToast(strings().friendApplyAccepted(), ToastService::Success);
                emit chatCreated(groupId, friendName);
                // Greets the new friend: "我是" and the name, with no blank between.
                const QJsonObject greeting{{"text", strings().iAm() + myName}};
                const qint64 messageType = store::UserMessage;
                const qint64 contentType = store::TextContent;
                // The chat may not be cached yet: the frame says itself what it is.
                chat::ChatSender::GroupOverride into;
                into.groupId = groupId;
                into.groupName = friendName;
                into.groupType = store::SingleChat;
                into.memberCounts = 2;
                co_await m_chat->sendMsg(messageType, contentType, greeting, into);
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ useHandleFriendApply 出错 " + QString::fromUtf8(e.what());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> NewFriendPageModel::reject(qint64 id)
{
    if (m_busy)
        co_return;
    QPointer<NewFriendPageModel> self(this);
    setBusy(true);
    try {
        const QJsonObject body{{"unapplyUserId", id}};
        const ApiReply reply = co_await m_api->post(RejectPath, body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            m_toast->showToast(strings().friendApplyRejected(), ToastService::Success);
            emit applyHandled(false);
        }
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ useUnHandleFriendApply 出错 " + QString::fromUtf8(e.what());
    }
    if (self)
        setBusy(false);
}

} // namespace quorix::contacts

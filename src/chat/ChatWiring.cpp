/*
 * Stores closures in the cache's hooks and the push handler's targets that lead to the two page
 * models, and joins signals for received frames and an expired session. The closures hold guarded
 * pointers, so one called after its model was destroyed does nothing or yields no value. A second
 * call with the same objects would connect the signals again, and each frame would be handled
 * twice.
 */
#include "chat/ChatWiring.h"

#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "net/ApiService.h"
#include "realtime/PushHandler.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

#include <QPointer>

namespace quorix::chat {

void ChatWiring::wire(ApiService &api, WebSocketManager &socket, PushHandler &push, store::LocalStoreManager &store,
                      MsgPageModel &msgs, ChatPageModel &chat, std::function<QString()> menuKey)
{
    QPointer<ChatPageModel> chatPtr(&chat);
    QPointer<MsgPageModel> msgsPtr(&msgs);
    msgs.setChatPage(&chat);

    QObject::connect(&socket, &WebSocketManager::frameReceived, &push, &PushHandler::handleFrame);
    // A 401 reply ended the session: the server would refuse the token anyway.
    QObject::connect(&api, &ApiService::sessionExpired, &socket, &WebSocketManager::disconnect);

    auto &hooks = store.hooks();
    hooks.menuKey = std::move(menuKey);
    // An empty id and the notices' conversation both yield no value, so for the cache they count
    // as no open chat.
    hooks.openChatGroupId = [chatPtr]() -> std::optional<QString> {
        if (!chatPtr || chatPtr->chatGroupId().isEmpty() || chatPtr->chatGroupId() == ChatPageModel::NoticeGroupId)
            return std::nullopt;
        return chatPtr->chatGroupId();
    };
    hooks.refreshUnreadBadge = [msgsPtr] {
        if (msgsPtr)
            msgsPtr->updateUnReadNum();
    };
    hooks.reloadConversationList = [msgsPtr] {
        if (msgsPtr)
            msgsPtr->updateMsgList();
    };
    // Copies the hook assigned just above, so it has to come after that assignment.
    hooks.redrawConversationList = hooks.reloadConversationList;
    hooks.reloadOpenChatImages = [chatPtr] {
        if (chatPtr)
            chatPtr->updateMsgImgList();
    };

    auto &targets = push.targets();
    // These closures ask for the current chat object instead of the id, and the notices'
    // conversation is not left out here.
    targets.openChatGroupId = [chatPtr]() -> std::optional<QString> {
        if (!chatPtr || !chatPtr->currentChat())
            return std::nullopt;
        return chatPtr->currentChat()->groupId;
    };
    targets.addMessage = [chatPtr](std::shared_ptr<store::ChatMsgModel> msg) {
        if (chatPtr)
            chatPtr->addMessage(msg);
    };
    targets.updateChatGroupStatus = [chatPtr](bool disabled) {
        if (chatPtr)
            chatPtr->updateChatGroupStatus(disabled);
    };
    targets.reloadOpenGroup = [chatPtr] {
        if (!chatPtr)
            return;
        chatPtr->getChatGroupInfo();
        chatPtr->getChatGroupMembers();
    };
}

} // namespace quorix::chat

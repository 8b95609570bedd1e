// PushTargets: the models the push handling reaches besides the cache — the open chat, the
// friend requests and the notice list. The application wires them to the models in the
// registry; an empty entry is a model that does not exist (yet) and is not called.
#pragma once

#include "store/records/Records.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorix {

struct PushTargets
{
    // The groupId of the conversation held by the open chat; nullopt when none is held.
    std::function<std::optional<QString>()> openChatGroupId;
    // ChatPageModel.addMessage: shows the message when it belongs to the open chat.
    std::function<void(std::shared_ptr<store::ChatMsgModel>)> addMessage;
    // ChatPageModel.updateChatGroupStatus.
    std::function<void(bool)> updateChatGroupStatus;
    // ChatPageModel.getChatGroupInfo and getChatGroupMembers, started without waiting.
    std::function<void()> reloadOpenGroup;
    // ContactsPageModel.checkFriendApply.
    std::function<void()> checkFriendApply;
    // SystemNoticePageModel.addNoticeItem.
    std::function<void(std::shared_ptr<store::SystemNoticeModel>)> addNoticeItem;
};

} // namespace quorix

#pragma once
// What the cache asks of the screens' models, and tells them, after some of its operations:
// the main window's menu key, the open chat, the conversation list and its badge, the image
// list of the open chat, the moments feeds and the notice list. The application wires these
// to the models in the registry; a hook left empty is a model that does not exist (yet) and
// is simply not called. Tests set them to recorders.

#include "store/records/Records.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quorix::store {

struct LocalStoreHooks {
    // MainLayoutPageModel.menuKey: "msg" while the conversation list is shown, "notice" for notices.
    std::function<QString()> menuKey;
    // The groupId of the conversation open in the chat pane; nullopt when none is open.
    std::function<std::optional<QString>()> openChatGroupId;
    // The current route of the navigation stack, e.g. "/" or "/momentList?userId=1".
    std::function<QString()> currentRoute;
    // The text of the notice conversation's title (string key "notification").
    std::function<QString()> noticeConversationTitle;

    // MsgPageModel.updateUnReadNum: recount the unread badge.
    std::function<void()> refreshUnreadBadge;
    // MsgPageModel.updateMsgList: re-read, sort and show the conversation list.
    std::function<void()> reloadConversationList;
    // Redraw the shown conversation list as it is (its rows are the cached objects).
    std::function<void()> redrawConversationList;
    // ChatPageModel.updateMsgImgList: the open chat reloads its image list.
    std::function<void()> reloadOpenChatImages;
    // The moments feed, and the one-user moment list when it is shown, replace their copy.
    std::function<void(std::shared_ptr<MomentModel>)> momentChanged;
    std::function<void(std::shared_ptr<MomentModel>)> userMomentChanged;
    // The notice list shows this first page anew.
    std::function<void(QList<std::shared_ptr<SystemNoticeModel>>)> noticesChanged;
};

} // namespace quorix::store

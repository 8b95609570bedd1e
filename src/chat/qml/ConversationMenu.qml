// The menu of a conversation row (right click, the menu key or Shift+F10): "置顶" and
// "消息免打扰" as ticks of the conversation's own settings, "标为已读", and "删除聊天" after
// a question. The bulletins' row offers only "标为已读". The arrows, Enter and Escape work
// as in any menu; the focus goes back to the row when it closes.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.Ui

Menu {
    id: menu
    objectName: "conversationMenu"
    required property string groupId
    required property bool isNotice
    required property bool isPinned
    required property bool isMuted
    required property bool hasUnread
    onClosed: destroy()

    MenuItem {
        objectName: "conversationMenuPin"
        text: "置顶"
        checkable: true
        checked: menu.isPinned
        visible: !menu.isNotice
        height: visible ? implicitHeight : 0
        onTriggered: ChatSetPageModel.setConversationPinned(menu.groupId, !menu.isPinned)
    }
    MenuItem {
        objectName: "conversationMenuMute"
        text: "消息免打扰"
        checkable: true
        checked: menu.isMuted
        visible: !menu.isNotice
        height: visible ? implicitHeight : 0
        onTriggered: ChatSetPageModel.setConversationMuted(menu.groupId, !menu.isMuted)
    }
    MenuItem {
        objectName: "conversationMenuRead"
        text: "标为已读"
        enabled: menu.hasUnread
        onTriggered: MsgPageModel.markRead(menu.groupId)
    }
    MenuItem {
        objectName: "conversationMenuDelete"
        text: "删除聊天"
        visible: !menu.isNotice
        height: visible ? implicitHeight : 0
        onTriggered: {
            const groupId = menu.groupId
            Dialogs.showConfirmDialog("删除聊天后，该聊天的消息记录将从本机清除。", () => ChatSetPageModel.deleteConversation(groupId),
                                      "删除聊天")
        }
    }
}

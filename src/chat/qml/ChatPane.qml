// The chat pane of the main window: title bar; the message list with the input box under it;
// and, while the chat settings are open, the 300-wide side panel at the right. Tab follows the
// order the parts are declared in: from the conversation list it comes to the messages (one
// stop, however many avatars they show), then to the input box, then to the title buttons. The title bar's magnifier (or Ctrl+F)
// opens the search in the chat over the top of the messages.
import QtQuick
import QtQuick.Controls
import Quorix.Calls
import Quorix.Core
import Quorix.Chat
import Quorix.I18n
import Quorix.MainWindow
import Quorix.Ui

Item {
    id: pane
    objectName: "chatPane"
    anchors.fill: parent

    MessageList {
        id: messages
        anchors { left: parent.left; right: sidePanel.left; top: titleBar.bottom; bottom: divider.top }
        chat: ChatPageModel
    }

    InputBox {
        id: inputBox
        anchors { left: parent.left; right: sidePanel.left; bottom: parent.bottom }
        height: implicitHeight
        chat: ChatPageModel
        enabled: ChatPageModel.closedReason === ""
        onPicturesPasted: paths => pane.offerPictures(paths)
    }
    // A group the user was removed from, or that was dismissed: read-only, and saying why.
    Rectangle {
        objectName: "chatClosedBar"
        anchors.fill: inputBox
        visible: ChatPageModel.closedReason !== ""
        color: Theme.background
        Label {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: ChatPageModel.closedReason === "dismissed" ? S.groupClosedDismissed : S.groupClosedRemoved
            color: Theme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Rectangle {
        id: divider
        anchors { left: parent.left; right: sidePanel.left; bottom: inputBox.top }
        height: 1
        color: Theme.divider
    }

    ChatTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: MainLayoutPageModel.chatTitle
        showMore: !MainLayoutPageModel.noticeMenu
        onMoreClicked: MainLayoutPageModel.updateIsChatSet()
        showCall: showMore && !ChatPageModel.isGroup && !ChatPageModel.showsNotices && ChatPageModel.closedReason === ""
        onVoiceCallClicked: CallScreenModel.callChat(ChatPageModel.chatGroupId, false)
        onVideoCallClicked: CallScreenModel.callChat(ChatPageModel.chatGroupId, true)
        onSearchClicked: {
            searchBar.visible = true
            searchBar.start()
        }
    }
    // Ctrl+F searches the open chat, as the magnifier does.
    Shortcut {
        sequence: StandardKey.Find
        enabled: pane.visible && titleBar.showMore
        onActivated: titleBar.searchClicked()
    }

    ChatSearchBar {
        id: searchBar
        visible: false
        z: 5
        anchors { left: parent.left; right: sidePanel.left; top: titleBar.bottom }
        height: implicitHeight
        onClosed: {
            visible = false
            inputBox.forceActiveFocus()
        }
        // Another chat opened: its search starts afresh.
        Connections {
            target: ChatPageModel
            function onChatGroupIdChanged() { searchBar.visible = false }
        }
    }

    // Pictures dropped on the chat, or pasted into its input, go out once the user agrees.
    Component { id: pictureSendDialog; PictureSendDialog {} }
    function offerPictures(paths) {
        if (paths.length === 0)
            return
        const dialog = pictureSendDialog.createObject(Dialogs.host, { paths: paths })
        dialog.confirmed.connect(chosen => ChatPageModel.sendPictureFiles(chosen))
        dialog.open()
    }
    DropArea {
        objectName: "chatDropArea"
        anchors { left: parent.left; right: sidePanel.left; top: titleBar.bottom; bottom: parent.bottom }
        enabled: ChatPageModel.sendAllowed
        onEntered: drag => drag.accepted = drag.hasUrls
        onDropped: drop => {
            pane.offerPictures(ChatPageModel.picturesAmong(drop.urls))
            drop.accept(Qt.CopyAction)
        }
    }

    // The members and the chat settings.
    ChatSettingsPanel {
        id: sidePanel
        visible: MainLayoutPageModel.isChatSet
        anchors { right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        width: visible ? 300 : 0
    }
}

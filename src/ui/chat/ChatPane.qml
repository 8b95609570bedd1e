// The chat pane of the main window: title bar; the message list with the input box under it;
// and, while the chat settings are open, the 300-wide side panel at the right.
import QtQuick
import QtQuick.Layouts
import Quorix.Core
import Quorix.Chat
import Quorix.MainWindow

Item {
    id: pane
    objectName: "chatPane"
    anchors.fill: parent

    ChatTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: MainLayoutPageModel.chatTitle
        showMore: !MainLayoutPageModel.noticeMenu
        onMoreClicked: MainLayoutPageModel.updateIsChatSet()
    }

    RowLayout {
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            MessageList {
                id: messages
                Layout.fillWidth: true
                Layout.fillHeight: true
                chat: ChatPageModel
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#E5E5E5" }
            InputBox {
                Layout.fillWidth: true
                chat: ChatPageModel
            }
        }
        // The member view and chat settings menu come here.
        Rectangle {
            objectName: "chatSettingsPanel"
            visible: MainLayoutPageModel.isChatSet
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            color: "#F5F5F5"
            Rectangle { anchors { left: parent.left; top: parent.top; bottom: parent.bottom } width: 1; color: "#E0E0E0" }
        }
    }
}

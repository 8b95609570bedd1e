// The friend profile as a dialog over a chat: the close cross above the profile. It closes when
// the chat with the friend opens from it or the friend is deleted.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "friendProfileDialog"
    title: S.friendInfo
    width: 440
    height: 480

    Connections {
        target: FriendInfoPageModel
        function onChatRequested() { dialog.close() }
    }
    Connections {
        target: FriendSetPageModel
        function onFriendDeleted() { dialog.close() }
    }

    content: Component {
        Column {
            spacing: 8
            Item {
                width: parent.width
                height: 24
                DialogCloseButton { id: closeButton; anchors.right: parent.right; onClicked: dialog.close() }
            }
            FriendProfile { anchors.horizontalCenter: parent.horizontalCenter }
            Component.onCompleted: closeButton.forceActiveFocus()
        }
    }
}

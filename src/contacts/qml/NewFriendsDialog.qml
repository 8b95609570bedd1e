// The new-friends dialog: "最近请求" and the requests, the last one first.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "newFriendsDialog"
    title: S.newFriend
    showsTitle: false

    content: Component {
        Item {
            Item {
                id: header
                width: parent.width
                height: 28
                Label { anchors.verticalCenter: parent.verticalCenter; text: S.recentRequests; font.bold: true; font.pixelSize: Theme.fontLarge }
                DialogCloseButton { id: closeButton; anchors.right: parent.right; onClicked: dialog.close() }
            }
            ListView {
                id: requests
                objectName: "friendApplyList"
                anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; topMargin: 8 }
                clip: true
                spacing: 4
                model: ContactsPageModel.friendApplyList
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: S.recentRequests
                ScrollBar.vertical: ScrollBar {}
                delegate: FriendApplyRow { width: requests.width }
            }
            Label {
                anchors.centerIn: requests
                visible: requests.count === 0
                text: S.noData
                color: Theme.textSecondary
            }
            Component.onCompleted: closeButton.forceActiveFocus()
        }
    }
}

// A system line of the chat (joins, leaves, group changes …) in grey, centred; a line with
// code "440" (not friends any more) offers the link that sends a friend request.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Item {
    id: line
    property string text
    property bool offersFriendApply: false
    signal friendApplyClicked()
    implicitHeight: row.implicitHeight
    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, line.width - 20)
        spacing: 4
        Label {
            objectName: "systemLineText"
            width: Math.min(implicitWidth, line.width - 20 - (link.visible ? link.width + 4 : 0))
            text: line.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
        }
        PlainButton {
            id: link
            objectName: "friendApplyLink"
            visible: line.offersFriendApply
            text: "发送好友验证"
            Accessible.role: Accessible.Link
            contentItem: Label {
                textFormat: Text.PlainText
                text: link.text
                color: Theme.primary
                font.pixelSize: Theme.fontSmall
            }
            onClicked: line.friendApplyClicked()
        }
    }
}

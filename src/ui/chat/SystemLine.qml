// A system line of the chat (joins, leaves, group changes …) in grey, centred; a line with
// code "440" (not friends any more) offers the link that sends a friend request.
import QtQuick
import QtQuick.Controls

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
            color: "#999999"
            font.pixelSize: 12
        }
        Label {
            id: link
            objectName: "friendApplyLink"
            visible: line.offersFriendApply
            text: "发送好友验证"
            color: "#09C05C"
            font.pixelSize: 12
            Accessible.role: Accessible.Link
            Accessible.name: text
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: line.friendApplyClicked()
            }
        }
    }
}

// One row of the chat settings: its title (red for leaving and dismissing) and a value with a
// forward arrow (and, if asked, a picture). The switch rows are ChatSwitchRow.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: row
    property string value
    property bool danger: false
    // A picture before the arrow (the group avatar), 32 by 32; none when hasPicture is false.
    property bool hasPicture: false
    property string picture
    // Whose picture: the tile drawn while none is set.
    property string pictureName
    property string pictureSeed
    width: parent ? parent.width : 300
    height: 50
    ringInside: true
    Keys.onSpacePressed: row.clicked()
    background: Rectangle { color: Theme.background }
    contentItem: Item {
        Label {
            id: title
            anchors { left: parent.left; leftMargin: 15; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: row.text
            color: row.danger ? Theme.danger : Theme.textPrimary
            font.pixelSize: Theme.fontNormal
        }
        Label {
            objectName: "settingsRowValue"
            visible: row.value !== ""
            anchors { left: title.right; leftMargin: 10; right: arrow.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
            text: row.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            color: Theme.textSecondary
            font.pixelSize: Theme.fontNormal
        }
        Avatar {
            objectName: "settingsRowPicture"
            visible: row.hasPicture
            anchors { right: arrow.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            width: 32
            height: 32
            source: row.picture
            name: row.pictureName
            seed: row.pictureSeed
        }
        Icon {
            id: arrow
            visible: !row.danger
            anchors { right: parent.right; rightMargin: 15; verticalCenter: parent.verticalCenter }
            name: "forward"
            tint: Theme.iconSearch
            size: 16
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.rowDivider }
    }
}

// The plus or minus tile after a group's members: a green sign on a light grey square, the size
// of a member's avatar; it opens the member dialog.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: tile
    property string iconName: "plus"
    height: 62
    ringRadius: 4
    Accessible.name: text
    contentItem: Item {
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            radius: 4
            color: Theme.searchBackground
            Icon { anchors.centerIn: parent; name: tile.iconName; tint: Theme.iconAccent; size: 22 }
        }
    }
}

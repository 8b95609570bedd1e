// An icon button of a moment entry's bottom row (heart, comment, delete): the icon at its
// size in a slightly larger box that is easier to hit.
import QtQuick
import Quorix.Ui

PlainButton {
    id: button
    property string iconName
    property string tint: Theme.iconMomentAction
    property int iconSize: 14
    width: iconSize + 8
    height: iconSize + 8
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            tint: button.tint
            size: button.iconSize
        }
    }
}

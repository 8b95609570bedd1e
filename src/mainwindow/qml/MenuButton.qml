// One button of the menu column: an icon, green while selected, with an optional badge and
// the hand cursor.
import QtQuick
import Quorix.Ui

PlainButton {
    id: button
    property string iconName
    property bool selected: false
    property bool selectable: true
    property int badgeCount: 0
    property string accessibleName
    width: 28
    height: 28
    Accessible.name: accessibleName

    contentItem: Icon {
        name: button.iconName
        size: 28
        tint: button.selectable && button.selected ? Theme.iconOnMenuSelected : Theme.iconOnMenu
    }
    MenuBadge {
        // Over the icon.
        z: 1
        objectName: button.objectName + "Badge"
        count: button.badgeCount
    }
}

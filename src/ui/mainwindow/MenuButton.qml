// One button of the menu column: an icon, green while selected, with an optional badge and
// the hand cursor.
import QtQuick
import Quorix.Ui

Item {
    id: button
    property string iconName
    property bool selected: false
    property bool selectable: true
    property int badgeCount: 0
    property alias accessibleName: area.accessibleName
    signal clicked()
    width: 28
    height: 28

    Icon {
        anchors.fill: parent
        name: button.iconName
        size: 28
        tint: button.selectable && button.selected ? "green" : "white"
    }
    MenuBadge {
        objectName: button.objectName + "Badge"
        count: button.badgeCount
    }
    MouseArea {
        id: area
        property string accessibleName
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
        Accessible.role: Accessible.Button
        Accessible.name: accessibleName
        Accessible.onPressAction: button.clicked()
    }
}

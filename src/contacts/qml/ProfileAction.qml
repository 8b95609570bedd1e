// One action row of the friend profile: its title (red for deleting) and, for the settings,
// a forward arrow.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: action
    property bool danger: false
    property bool arrow: true
    height: 48
    ringInside: true
    contentItem: Item {
        Label {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: action.text
            color: action.danger ? Theme.danger : Theme.textPrimary
            font.pixelSize: Theme.fontLarge
        }
        Icon {
            visible: action.arrow
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            name: "forward"
            tint: Theme.iconSearch
            size: 16
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.rowDivider }
    }
}

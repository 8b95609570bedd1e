// A row of the account panels: a bold label on the left and, on the right, a value, a
// picture or nothing, then an arrow when the row opens something. White with a 1-pixel
// bottom border; Space or Enter presses it. A row that opens nothing (`opens` false) still
// takes the focus, so its value can be read.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: row
    property string label
    property color labelColor: Theme.textPrimary
    property string value
    property bool opens: true
    property string arrowTint: Theme.iconAccent
    // Drawn before the arrow instead of the value (the avatar).
    property Component trailing: null
    width: parent ? parent.width : 0
    height: 56
    text: value !== "" ? label + " " + value : label
    ringInside: true
    Accessible.role: opens ? Accessible.Button : Accessible.StaticText
    background: Rectangle {
        color: Theme.background
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.paneBorder }
    }
    contentItem: Item {
        Label {
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: row.label
            color: row.labelColor
            font.bold: true
            font.pixelSize: Theme.fontNormal
        }
        Row {
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            spacing: 6
            Loader { sourceComponent: row.trailing; anchors.verticalCenter: parent.verticalCenter; active: row.trailing !== null }
            Label {
                objectName: row.objectName + "Value"
                visible: row.trailing === null && row.value !== ""
                text: row.value
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.fontNormal
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon { visible: row.opens; name: "arrow"; tint: row.arrowTint; size: 16; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}

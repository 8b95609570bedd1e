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
            id: labelText
            objectName: row.objectName + "Label"
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: row.label
            color: row.labelColor
            font.bold: true
            font.pixelSize: Theme.fontNormal
        }
        Row {
            id: trailingRow
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            spacing: 6
            Loader { sourceComponent: row.trailing; anchors.verticalCenter: parent.verticalCenter; active: row.trailing !== null }
            // A long value (a 32-character nickname) is cut before the label, never over it.
            ElidedLabel {
                objectName: row.objectName + "Value"
                visible: row.trailing === null && row.value !== ""
                width: Math.min(implicitWidth, row.width - labelText.x - labelText.width - 20 - (arrow.visible ? arrow.width + trailingRow.spacing : 0) - trailingRow.anchors.rightMargin)
                text: row.value
                color: Theme.textSecondary
                font.pixelSize: Theme.fontNormal
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon { id: arrow; visible: row.opens; name: "arrow"; tint: row.arrowTint; size: 16; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}

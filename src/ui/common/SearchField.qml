// The search field of the list screens: one line, a magnifier in front, filled #EEEFF4, no
// border. `edited(text)` fires on every change; the screen hands it to its model's
// updateSearchText.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

TextField {
    id: field
    signal edited(string text)
    leftPadding: 30
    color: "black"
    placeholderTextColor: "#999999"
    selectByMouse: true
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    background: Rectangle {
        radius: 4
        color: "#EEEFF4"
        Icon {
            name: "search"
            tint: "grey"
            size: 14
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 9
        }
    }
    onTextEdited: edited(text)
}

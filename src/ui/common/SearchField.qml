// The search field of the list screens: one line, a magnifier in front, filled grey, no
// border. `edited(text)` fires on every change; the screen hands it to its model's
// updateSearchText.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

TextField {
    id: field
    signal edited(string text)
    leftPadding: 30
    color: Theme.textPrimary
    placeholderTextColor: Theme.textSecondary
    selectByMouse: true
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    background: Rectangle {
        radius: 4
        color: Theme.searchBackground
        Icon {
            name: "search"
            tint: Theme.iconSearch
            size: 14
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 9
        }
    }
    onTextEdited: edited(text)
}

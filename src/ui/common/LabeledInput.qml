// A labelled input with an outlined box, an optional leading icon, a digits-only filter, a
// show/hide toggle for passwords and the validator's message under it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.Ui

ColumnLayout {
    id: root
    property string label
    property string hint
    property string icon
    property bool obscure: false
    property bool digitsOnly: false
    property string errorText
    property alias text: field.text
    property alias field: field
    property Component trailing: null
    spacing: 4

    Label { text: root.label; color: Theme.primary; font.pixelSize: 18 }
    TextField {
        id: field
        objectName: root.objectName + "Field"
        Layout.fillWidth: true
        placeholderText: root.hint
        leftPadding: root.icon ? 36 : 10
        rightPadding: (toggle.visible || trailingLoader.item) ? 44 : 10
        echoMode: root.obscure && !toggle.shown ? TextInput.Password : TextInput.Normal
        validator: root.digitsOnly ? digits : null
        inputMethodHints: root.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
        Accessible.name: root.label
        Accessible.role: Accessible.EditableText
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: 2
            border.color: root.errorText ? Theme.error : Theme.primary
        }
        Label { text: root.icon; anchors.left: parent.left; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter }
        PasswordVisibilityToggle {
            id: toggle
            objectName: root.objectName + "Toggle"
            visible: root.obscure && !root.trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
        }
        Loader {
            id: trailingLoader
            sourceComponent: root.trailing
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Label {
        objectName: root.objectName + "Error"
        visible: text !== ""
        text: root.errorText
        color: Theme.error
    }
    RegularExpressionValidator { id: digits; regularExpression: /[0-9]*/ }
}

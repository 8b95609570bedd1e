// A labelled input with an outlined box, an optional leading icon, a digits-only filter, a
// show/hide toggle for passwords and the validator's message under it. `accepted` fires on
// Enter. Tab passes over the toggle; the form places it in its Tab order with toggleNext and
// togglePrevious.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.Ui

ColumnLayout {
    id: root
    property string label
    property string hint
    // The line icon before the text (an assets/icons shape: "user", "mobile", "lock", "mail").
    property string icon
    property bool obscure: false
    property bool digitsOnly: false
    property string errorText
    property alias text: field.text
    property alias field: field
    property alias toggle: toggle
    property Item toggleNext: null
    property Item togglePrevious: null
    property Component trailing: null
    signal accepted()
    spacing: 4

    Label { text: root.label; textFormat: Text.PlainText; color: Theme.primary; font.pixelSize: Theme.fontFieldLabel }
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
        // Qt Quick says no name at all for a field in password mode; the program's accessible
        // interface of text inputs says this one instead.
        property string accessibleLabel: root.label
        onAccepted: root.accepted()
        background: Rectangle {
            radius: 8
            color: Theme.outlineFill
            border.width: 2
            border.color: root.errorText ? Theme.error : Theme.primary
        }
        Icon { name: root.icon; tint: Theme.iconAccent; size: 18; anchors.left: parent.left; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter }
        PasswordVisibilityToggle {
            id: toggle
            objectName: root.objectName + "Toggle"
            visible: root.obscure && !root.trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.ClickFocus
            KeyNavigation.tab: root.toggleNext
            KeyNavigation.backtab: root.togglePrevious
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
        textFormat: Text.PlainText
        text: root.errorText
        color: Theme.error
    }
    RegularExpressionValidator { id: digits; regularExpression: /[0-9]*/ }
}

// A row of the change-password panel: the label in a 100-pixel column, a one-line password
// field ("•" while hidden) and the eye at its end that shows or hides it.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Item {
    id: row
    property string label
    property string hint
    property string text
    property bool obscure: true
    property alias field: field
    signal edited(string text)
    signal toggleRequested()
    signal accepted()
    width: parent ? parent.width : 0
    height: 56

    Label {
        width: 100
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        text: row.label
        font.bold: true
        font.pixelSize: Theme.fontNormal
    }
    TextField {
        id: field
        objectName: row.objectName + "Field"
        anchors { left: parent.left; leftMargin: 110; right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        text: row.text
        placeholderText: row.hint
        echoMode: row.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        rightPadding: 36
        Accessible.name: row.label
        Accessible.role: Accessible.EditableText
        // Qt Quick says no name at all for a field in password mode; the program's accessible
        // interface of text inputs says this one instead.
        property string accessibleLabel: row.label
        onTextEdited: row.edited(text)
        onAccepted: row.accepted()
        ToolButton {
            id: eye
            objectName: row.objectName + "Eye"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: 32
            height: 32
            focusPolicy: Qt.TabFocus
            Keys.onReturnPressed: eye.clicked()
            Keys.onEnterPressed: eye.clicked()
            Accessible.role: Accessible.CheckBox
            Accessible.name: row.obscure ? "显示密码" : "隐藏密码"
            contentItem: Item { Icon { anchors.centerIn: parent; name: row.obscure ? "eye" : "eyeoff"; size: 18 } }
            onClicked: row.toggleRequested()
            FocusRing { visible: eye.visualFocus }
        }
    }
    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.paneBorder }
}

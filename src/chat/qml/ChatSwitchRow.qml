// A switch row of the chat settings (消息免打扰, 聊天置顶, 禁止发送消息): the title and a switch
// that shows `on`, the model's state. A click or Space asks the model (`clicked`); the switch
// moves when the model's state does, never on its own. A Switch underneath, so assistive
// technology reads a checkable control with its checked state, not a push button.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Switch {
    id: row
    // The model's state; `checked` follows it.
    property bool on: false
    width: parent ? parent.width : 300
    height: 50
    padding: 0
    focusPolicy: Qt.TabFocus
    checked: on
    // A click toggles a Switch by itself: the state shown goes straight back to the model's,
    // which the click then changes.
    onToggled: checked = Qt.binding(() => row.on)
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { visible: row.visualFocus; inside: true }
    background: Rectangle { color: Theme.background }
    indicator: Rectangle {
        objectName: "settingsSwitch"
        x: row.width - width - 15
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 22
        radius: 11
        color: row.checked ? Theme.primary : Theme.switchOff
        Rectangle {
            x: row.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 9
            color: "white"
        }
    }
    contentItem: Item {
        Label {
            anchors { left: parent.left; leftMargin: 15; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: row.text
            color: Theme.textPrimary
            font.pixelSize: Theme.fontNormal
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.rowDivider }
    }
}

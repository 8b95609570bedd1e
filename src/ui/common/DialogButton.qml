// A button of our dialogs ("取消", "确定", "发送"): 36 high and at least 96 wide, corners of 5.
// `accent` colours it: outlined in it with its text by default (the cancelling button), filled
// with it and white text when `filled` (the confirming one). Lighter under the pointer, darker
// while pressed, faded while disabled; Tab reaches it, Space or Enter presses it.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: button
    property color accent: Theme.confirm
    property bool filled: false
    implicitWidth: Math.max(96, implicitContentWidth + 32)
    implicitHeight: 36
    ringRadius: 5
    Accessible.role: Accessible.Button
    background: Rectangle {
        radius: 5
        opacity: button.enabled ? 1 : 0.4
        border.width: button.filled ? 0 : 1
        border.color: button.accent
        color: button.filled ? (button.down ? Qt.darker(button.accent, 1.15) : button.hovered ? Qt.lighter(button.accent, 1.1) : button.accent)
                             : (button.down ? Theme.buttonPressed : button.hovered ? Theme.buttonHover : Theme.background)
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: button.enabled ? 1 : 0.5
        color: button.filled ? Theme.textOnPrimary : button.accent
        font.pixelSize: Theme.fontNormal
        font.bold: true
    }
}

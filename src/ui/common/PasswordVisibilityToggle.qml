// The show/hide toggle of a password input: an eye while hidden, a crossed-out eye while shown.
import QtQuick
import QtQuick.Controls

ToolButton {
    id: toggle
    property bool shown: false
    text: shown ? "隐藏" : "显示"
    checkable: true
    checked: shown
    onToggled: shown = checked
    Keys.onReturnPressed: toggle.shown = !toggle.shown
    Keys.onEnterPressed: toggle.shown = !toggle.shown
    Accessible.role: Accessible.CheckBox
    Accessible.name: shown ? "隐藏密码" : "显示密码"
}

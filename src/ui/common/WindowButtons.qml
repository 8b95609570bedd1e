// Our own window buttons (the window has no system title bar): minimise, maximise, close.
import QtQuick
import QtQuick.Controls
import Quorix.Core

Row {
    spacing: 2
    ToolButton { objectName: "minimizeButton"; text: "—"; Accessible.name: "最小化"; Accessible.role: Accessible.Button; onClicked: WindowUtils.minimize() }
    ToolButton { objectName: "maximizeButton"; text: "☐"; Accessible.name: "最大化"; Accessible.role: Accessible.Button; onClicked: WindowUtils.toggleMaximize() }
    ToolButton { objectName: "closeButton"; text: "✕"; Accessible.name: "关闭"; Accessible.role: Accessible.Button; onClicked: WindowUtils.close() }
}

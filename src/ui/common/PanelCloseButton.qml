// The 16-pixel cross at the top-right corner of a panel; it closes the panel.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

ToolButton {
    id: button
    width: 24
    height: 24
    Accessible.role: Accessible.Button
    Accessible.name: "关闭"
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    contentItem: Item { Icon { anchors.centerIn: parent; name: "close"; size: 16 } }
}

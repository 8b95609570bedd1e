// The cross at the top right of a contacts dialog: closes it (click, Space or Enter).
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

ToolButton {
    id: button
    objectName: "dialogCloseButton"
    width: 24
    height: 24
    Accessible.role: Accessible.Button
    Accessible.name: S.close
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    contentItem: Item { Icon { anchors.centerIn: parent; name: "close"; size: 16 } }
    FocusRing { visible: button.visualFocus; parentRadius: 4 }
}

// The moments panel: a 500 × 900 panel over the window with refresh and close buttons; the
// feed itself fills the space below them.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "momentsPanel"
    panelWidth: 500
    panelHeight: 900
    // Asked of the moments feed model when it exists.
    signal refreshRequested()

    content: Component {
        Item {
            Row {
                id: header
                width: parent.width
                height: 24
                ToolButton {
                    id: refresh
                    objectName: "momentsRefreshButton"
                    width: 24; height: 24
                    Accessible.role: Accessible.Button
                    Accessible.name: "刷新"
                    Keys.onReturnPressed: refresh.clicked()
                    Keys.onEnterPressed: refresh.clicked()
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "refresh"; size: 16 } }
                    onClicked: panel.refreshRequested()
                }
                Item { width: header.width - 48; height: 1 }
                ToolButton {
                    id: closeButton
                    objectName: "momentsCloseButton"
                    width: 24; height: 24
                    Accessible.role: Accessible.Button
                    Accessible.name: "关闭"
                    Keys.onReturnPressed: closeButton.clicked()
                    Keys.onEnterPressed: closeButton.clicked()
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "close"; size: 16 } }
                    onClicked: panel.close()
                }
            }
            Item {
                objectName: "momentsPage"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }
}

// The moments panel: a 500 × 900 panel over the window with refresh and close buttons; the
// moments page fills the space below them. The feed lives on when the panel closes; each
// opening shows the cache at once and asks the server again.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.I18n
import Quorix.Moments
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "momentsPanel"
    title: S.moments
    panelWidth: 500
    panelHeight: 900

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
                    Accessible.name: S.momentRefresh
                    Keys.onReturnPressed: refresh.clicked()
                    Keys.onEnterPressed: refresh.clicked()
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "refresh"; size: 16 } }
                    onClicked: MomentsPageModel.initMomentList()
                }
                Item { width: header.width - 48; height: 1 }
                ToolButton {
                    id: closeButton
                    objectName: "momentsCloseButton"
                    width: 24; height: 24
                    Accessible.role: Accessible.Button
                    Accessible.name: S.momentClose
                    Keys.onReturnPressed: closeButton.clicked()
                    Keys.onEnterPressed: closeButton.clicked()
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "close"; size: 16 } }
                    onClicked: panel.close()
                }
            }
            MomentsPage {
                anchors.top: header.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }
}

// The details panel of a bulletin: 500 wide and up to 900 high, the close button, then the
// title, the body (the safe HTML the details model hands out) and the creation time.
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "noticeDetailsPanel"
    title: S.bulletinDetails
    showsTitle: false
    width: 500
    height: Math.min(900, Overlay.overlay ? Overlay.overlay.height - 20 : 900)

    content: Component {
        Item {
            PanelCloseButton {
                id: closeButton
                objectName: "noticeDetailsClose"
                anchors { right: parent.right; top: parent.top }
                onClicked: panel.close()
            }
            Flickable {
                id: flick
                anchors { left: parent.left; right: parent.right; top: closeButton.bottom; bottom: parent.bottom }
                contentHeight: column.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: column
                    width: flick.width
                    visible: NoticeDetailsPageModel.hasDetails
                    topPadding: 15
                    spacing: 15
                    Label {
                        objectName: "noticeDetailsTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: NoticeDetailsPageModel.noticeTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.bold: true
                        font.pixelSize: Theme.fontLarge
                    }
                    Label {
                        objectName: "noticeDetailsContent"
                        x: 15
                        width: parent.width - 30
                        text: NoticeDetailsPageModel.noticeContent
                        textFormat: Text.RichText
                        Accessible.name: NoticeDetailsPageModel.noticeText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.fontNormal
                    }
                    Label {
                        objectName: "noticeDetailsTime"
                        anchors.right: parent.right
                        rightPadding: 15
                        text: NoticeDetailsPageModel.createTime
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
            NoDataView { anchors.centerIn: parent; visible: !NoticeDetailsPageModel.hasDetails }
            Component.onCompleted: closeButton.forceActiveFocus()
        }
    }
}

// The banner a notification becomes when the desktop has neither a notification service nor
// a tray: the newest one at the top of the window until it is opened (a click, or Enter when
// it has the focus) or closed. Its texts are others' words, drawn as plain text.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Ui

Rectangle {
    id: banner
    objectName: "notificationBanner"
    anchors.horizontalCenter: parent.horizontalCenter
    y: NotificationBanner.visible ? 10 : -height - 10
    visible: NotificationBanner.visible
    width: Math.min(parent.width - 40, 420)
    height: column.implicitHeight + 24
    radius: 10
    color: Theme.background
    border.width: 1
    border.color: Theme.panelBorder
    z: 999
    Accessible.role: Accessible.AlertMessage
    Accessible.name: NotificationBanner.title + " " + NotificationBanner.body

    PlainButton {
        id: openArea
        objectName: "notificationBannerOpen"
        anchors.fill: parent
        ringRadius: banner.radius
        text: NotificationBanner.title
        Accessible.description: NotificationBanner.body
        onClicked: NotificationBanner.open()
        Keys.onEscapePressed: NotificationBanner.dismiss()
    }
    Column {
        id: column
        anchors { left: parent.left; right: closeButton.left; top: parent.top; margins: 12 }
        spacing: 4
        Label {
            width: parent.width
            textFormat: Text.PlainText
            text: NotificationBanner.title
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.pixelSize: Theme.fontNormal
            font.weight: Font.DemiBold
        }
        Label {
            width: parent.width
            textFormat: Text.PlainText
            text: NotificationBanner.body
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
        }
    }
    PanelCloseButton {
        id: closeButton
        objectName: "notificationBannerClose"
        anchors { right: parent.right; top: parent.top; margins: 8 }
        onClicked: NotificationBanner.dismiss()
    }
}

// The notice at the top of the window; what it shows and when comes from Toasts.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Ui

Rectangle {
    id: root
    objectName: "toast"
    readonly property bool success: Toasts.kind === Toasts.Success
    anchors.horizontalCenter: parent.horizontalCenter
    y: Toasts.visible ? 10 : -height - 10
    width: Math.min(parent.width - 20, column.implicitWidth + 32)
    height: column.implicitHeight + 32
    radius: 10
    color: Theme.toastBackground
    z: 1000
    visible: y > -height - 10
    Accessible.role: Accessible.AlertMessage
    Accessible.name: Toasts.title + " " + Toasts.text
    Behavior on y { NumberAnimation { duration: 1000; easing.type: Easing.OutCubic } }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 4
        Label {
            objectName: "toastTitle"
            textFormat: Text.PlainText
            text: Toasts.title
            color: root.success ? Theme.toastSuccess : Theme.toastFailure
            font.pixelSize: Theme.fontLarge
            font.weight: Font.Black
        }
        Label {
            objectName: "toastText"
            textFormat: Text.PlainText
            text: Toasts.text
            color: root.success ? Theme.toastSuccess : Theme.toastFailure
            font.pixelSize: Theme.fontNormal
            font.weight: Font.Light
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, root.parent ? root.parent.width - 52 : 300)
        }
    }
}

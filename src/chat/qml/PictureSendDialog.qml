// Asks before pictures that were dropped or pasted go out: their previews, "取消" and "发送".
// Enter sends, Escape cancels.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.I18n
import Quorix.Ui

Popup {
    id: root
    objectName: "pictureSendDialog"
    // Local file paths, sent in this order.
    property var paths: []
    signal confirmed(var paths)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 20
    // Popups are not items; tests find the open dialog by its frame.
    background: Rectangle { objectName: "pictureSendDialogFrame"; color: Theme.background; radius: 8; border.width: 1; border.color: Theme.panelBorder }

    function send() {
        root.confirmed(root.paths)
        root.close()
    }

    ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: S.sendPicturesCount(root.paths.length)
        focus: true
        Keys.onReturnPressed: root.send()
        Keys.onEnterPressed: root.send()
        Label {
            objectName: "pictureSendTitle"
            textFormat: Text.PlainText
            text: S.sendPicturesCount(root.paths.length)
            font.pixelSize: Theme.fontLarge
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        Flow {
            Layout.preferredWidth: Math.min(root.paths.length, 4) * 104
            spacing: 8
            Repeater {
                model: root.paths
                delegate: Image {
                    required property string modelData
                    width: 96
                    height: 96
                    source: "file://" + modelData
                    sourceSize: Qt.size(192, 192)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: modelData.substring(modelData.lastIndexOf("/") + 1)
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            DialogButton {
                id: cancel
                objectName: "pictureSendCancel"
                text: S.cancel
                Accessible.name: S.cancel
                onClicked: root.close()
            }
            DialogButton {
                id: ok
                objectName: "pictureSendOk"
                text: S.send
                filled: true
                Accessible.name: S.sendPictures
                onClicked: root.send()
            }
        }
    }
    onClosed: destroy()
}

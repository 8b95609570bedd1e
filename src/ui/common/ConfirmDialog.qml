// The confirmation dialog: title (default "提示"), content, "取消" and "确定".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.I18n

Popup {
    id: root
    objectName: "confirmDialog"
    property string title: S.tips
    property string content
    property var onConfirm: null
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    padding: 20
    background: Rectangle { color: "white"; radius: 5 }

    ColumnLayout {
        spacing: 16
        Label { objectName: "confirmTitle"; text: root.title; font.pixelSize: 16; font.bold: true; Layout.alignment: Qt.AlignHCenter }
        Label { text: root.content; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter; Layout.preferredWidth: 300 }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            Button {
                objectName: "confirmCancel"
                text: S.cancel
                palette.buttonText: "red"
                Accessible.name: S.cancel
                Accessible.role: Accessible.Button
                onClicked: root.close()
            }
            Button {
                objectName: "confirmOk"
                text: S.sure
                palette.buttonText: "blue"
                Accessible.name: S.sure
                Accessible.role: Accessible.Button
                onClicked: { if (root.onConfirm) root.onConfirm(); root.close() }
            }
        }
    }
    onClosed: destroy()
}

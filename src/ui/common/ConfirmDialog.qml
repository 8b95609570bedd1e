// The confirmation dialog: title (default "提示"), content, an optional `body` below it (an
// input, such as the remark's; Enter there confirms), "取消" and "确定".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.I18n
import Quorix.Ui

Popup {
    id: root
    objectName: "confirmDialog"
    property string title: S.tips
    property string content
    property var onConfirm: null
    property Component body: null
    modal: true
    focus: true
    // Escape is "取消"; a click beside it changes nothing.
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 20
    background: Rectangle { color: Theme.background; radius: 5 }

    ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title
        Label { objectName: "confirmTitle"; text: root.title; textFormat: Text.PlainText; font.pixelSize: Theme.fontLarge; font.bold: true; Layout.alignment: Qt.AlignHCenter }
        Label { visible: root.content !== ""; text: root.content; textFormat: Text.PlainText; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter; Layout.preferredWidth: 300 }
        Loader {
            objectName: "confirmBody"
            active: root.body !== null
            sourceComponent: root.body
            Layout.preferredWidth: 300
            // Enter in the body's field confirms, as "确定" does (a one-field dialog).
            Keys.onReturnPressed: ok.clicked()
            Keys.onEnterPressed: ok.clicked()
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            DialogButton {
                id: cancel
                objectName: "confirmCancel"
                text: S.cancel
                accent: Theme.danger
                Accessible.name: S.cancel
                onClicked: root.close()
            }
            DialogButton {
                id: ok
                objectName: "confirmOk"
                text: S.sure
                filled: true
                Accessible.name: S.sure
                onClicked: { if (root.onConfirm) root.onConfirm(); root.close() }
            }
        }
    }
    onClosed: destroy()
}

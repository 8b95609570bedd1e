// The desktop panel dialog: a white framed panel in the window's centre. It is modal: a click
// outside closes it and reaches nothing behind it; Escape closes it too. `title` names it for
// assistive technology (the content is a Dialog by that name) and is drawn centred in the
// panel's top row, beside the close cross of the content, unless the content draws its own
// heading (`showsTitle` false).
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Popup {
    id: root
    objectName: "panelDialog"
    property Component content
    property string title
    property bool showsTitle: true
    // The size asked for; never larger than the window, so a tall panel on a small screen
    // shrinks to fit instead of running off it.
    property real panelWidth: 400
    property real panelHeight: 500
    width: Overlay.overlay ? Math.min(panelWidth, Overlay.overlay.width - 20) : panelWidth
    height: Overlay.overlay ? Math.min(panelHeight, Overlay.overlay.height - 20) : panelHeight
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 10
    background: Rectangle {
        // Popups are not items; tests and tools find the open panel by this name.
        objectName: root.objectName + "Frame"
        color: Theme.background
        radius: 8
        border.width: 1
        border.color: Theme.panelBorder
        Rectangle { z: -1; anchors.fill: parent; anchors.topMargin: 4; anchors.bottomMargin: -4; radius: 8; color: Theme.panelShadow }
        Label {
            objectName: root.objectName + "Title"
            visible: root.showsTitle && root.title !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.topPadding
            width: Math.min(implicitWidth, parent.width - 2 * root.leftPadding - 60)
            height: 24
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: root.title
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: Theme.fontLarge
        }
    }
    contentItem: Loader {
        sourceComponent: root.content
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title
    }
    onClosed: destroy()
}

// The desktop panel dialog: a white framed panel in the window's centre. It is modal: a click
// outside closes it and reaches nothing behind it; Escape closes it too.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Popup {
    id: root
    objectName: "panelDialog"
    property Component content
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
    }
    contentItem: Loader { sourceComponent: root.content }
    onClosed: destroy()
}

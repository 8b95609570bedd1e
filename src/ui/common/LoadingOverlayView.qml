// The blocking progress overlay above every screen and dialog, driven by LoadingOverlay.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Ui

Rectangle {
    objectName: "loadingOverlay"
    anchors.fill: parent
    visible: LoadingOverlay.shown
    color: Theme.scrim
    z: 2000
    Accessible.role: Accessible.ProgressBar
    Accessible.name: LoadingOverlay.text

    MouseArea { anchors.fill: parent; hoverEnabled: true; preventStealing: true }

    Rectangle {
        anchors.centerIn: parent
        width: 250
        height: 150
        radius: 10
        color: Theme.overlayCard
        Column {
            anchors.centerIn: parent
            spacing: 10
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: LoadingOverlay.shown }
            Label { text: LoadingOverlay.text; textFormat: Text.PlainText; color: Theme.textPrimary; font.pixelSize: Theme.fontLarge }
        }
    }
}

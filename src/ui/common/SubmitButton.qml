// The full-width form button; a small white ring replaces the label while busy.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Button {
    id: root
    property bool busy: false
    implicitHeight: 50
    Accessible.name: text
    Accessible.role: Accessible.Button
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    background: Rectangle { radius: 5; color: Theme.primary }
    contentItem: Item {
        Label {
            anchors.centerIn: parent
            visible: !root.busy
            textFormat: Text.PlainText
            text: root.text
            color: Theme.textOnPrimary
            font.bold: true
            font.pixelSize: Theme.fontLarge
        }
        BusyIndicator { anchors.centerIn: parent; visible: root.busy; running: root.busy; height: 30; width: 30 }
    }
    FocusRing { visible: root.visualFocus; parentRadius: 5 }
}

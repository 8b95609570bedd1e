// A round button of the call windows: an icon in a circle and its name under it. `on` shows a
// switch that is on (muted, camera off) in white; `tone` colours answering and hanging up.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: button
    property string iconName
    property color tone: Theme.callButton
    property bool on: false
    property int diameter: 56
    ringRadius: diameter / 2
    contentItem: Column {
        spacing: 6
        Rectangle {
            width: button.diameter
            height: button.diameter
            radius: button.diameter / 2
            anchors.horizontalCenter: parent.horizontalCenter
            color: button.on ? Theme.callButtonOn : button.tone
            opacity: button.pressed ? 0.75 : 1
            Icon {
                anchors.centerIn: parent
                name: button.iconName
                tint: button.on ? Theme.iconDefault : Theme.iconOnCall
                size: button.diameter / 2.2
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.text
            textFormat: Text.PlainText
            color: Theme.callText
            font.pixelSize: Theme.fontSmall
        }
    }
}

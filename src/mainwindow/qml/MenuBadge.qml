// The red count on a menu button: drawn only above 0, the count in plain decimal with no cap.
// It sits on the icon's top-right corner and grows to the right, into the column's margin,
// so the icon stays readable whatever the count.
import QtQuick
import Quorix.Ui

Rectangle {
    id: badge
    property int count: 0
    visible: count > 0
    color: Theme.menuBadge
    height: 18
    width: Math.max(height, label.implicitWidth + 10)
    radius: height / 2
    // A quarter of the badge's height over the icon at most, however wide it grows.
    x: parent.width - 8
    y: -height + 8
    Text {
        id: label
        objectName: badge.objectName + "Text"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: String(badge.count)
        color: Theme.textOnPrimary
        font.pixelSize: Theme.fontBadge + 1
        font.bold: true
    }
}

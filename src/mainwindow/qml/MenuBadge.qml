// The red count on a menu button: drawn only above 0, the count in plain decimal with no cap,
// overlapping the icon's top-right corner (10 above, 6 right of the icon box).
import QtQuick
import Quorix.Ui

Rectangle {
    id: badge
    property int count: 0
    visible: count > 0
    color: Theme.menuBadge
    height: Math.max(18, label.implicitHeight + 10)
    width: Math.max(height, label.implicitWidth + 10)
    radius: height / 2
    anchors.right: parent.right
    anchors.top: parent.top
    anchors.rightMargin: -6
    anchors.topMargin: -10
    Text {
        id: label
        objectName: badge.objectName + "Text"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: String(badge.count)
        color: Theme.textOnPrimary
        font.pointSize: Theme.menuBadgePointSize
    }
}

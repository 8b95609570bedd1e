// A fixed entry above the directory ("新的朋友", "群聊"): a coloured square with a white icon,
// the title in bold, and at the right end an optional red count.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: entry
    property color squareColor
    property string iconName
    property int badgeCount: 0
    height: 56
    ringInside: true
    opacity: enabled ? 1 : 0.4
    Accessible.description: badgeCount > 0 ? String(badgeCount) : ""
    contentItem: Item {
        Rectangle {
            id: square
            x: 12
            width: 40
            height: 40
            radius: 5
            anchors.verticalCenter: parent.verticalCenter
            color: entry.squareColor
            Icon { anchors.centerIn: parent; name: entry.iconName; tint: Theme.iconOnMenu; size: 22 }
        }
        Label {
            anchors { left: square.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: entry.text
            font.bold: true
            font.pixelSize: Theme.fontLarge
        }
        Rectangle {
            objectName: entry.objectName + "Badge"
            visible: entry.badgeCount > 0
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            height: Math.max(18, count.implicitHeight + 4)
            width: Math.max(height, count.implicitWidth + 10)
            radius: height / 2
            color: Theme.menuBadge
            Label {
                id: count
                objectName: entry.objectName + "BadgeText"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: String(entry.badgeCount)
                color: Theme.textOnPrimary
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}

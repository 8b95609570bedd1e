// The unread count on a conversation's picture: red, grey when the conversation is muted;
// "99+" from 100; nothing at 0.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Rectangle {
    id: badge
    objectName: "unreadBadge"
    property int count: 0
    property bool muted: false
    readonly property string label: count >= 100 ? "99+" : String(count)
    visible: count > 0
    width: Math.max(height, text.implicitWidth + 8)
    height: 16
    radius: height / 2
    color: muted ? Theme.unreadBadgeMuted : Theme.unreadBadge
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Label {
        id: text
        objectName: "unreadBadgeText"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: badge.label
        color: Theme.textOnPrimary
        font.bold: true
        font.pixelSize: Theme.fontBadge
    }
}

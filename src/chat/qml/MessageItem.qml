// One message of the list: the time separator when it carries one, then the line the message
// is drawn as, which the list's delegate chooser puts inside it for the message's kind.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.I18n
import Quorix.Ui

Column {
    id: msg
    required property int index
    required property string msgKey
    required property double timestamp
    required property bool showTimeFlag
    required property bool firstUnread

    objectName: "message_" + msgKey
    spacing: 6
    padding: 0

    // Where the messages that were unread when the chat was opened begin.
    Item {
        objectName: "newMessagesMarker"
        visible: msg.firstUnread
        width: msg.width
        height: visible ? markerText.implicitHeight + 4 : 0
        Rectangle { anchors { left: parent.left; right: markerText.left; rightMargin: 8; verticalCenter: parent.verticalCenter; leftMargin: 40 } height: 1; color: Theme.rowDivider }
        Label {
            id: markerText
            anchors.centerIn: parent
            text: S.newMessagesBelow
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle { anchors { left: markerText.right; right: parent.right; leftMargin: 8; verticalCenter: parent.verticalCenter; rightMargin: 40 } height: 1; color: Theme.rowDivider }
    }
    Label {
        objectName: "timeSeparator"
        visible: msg.showTimeFlag
        width: msg.width
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: visible ? TimeFormat.formatRelativeTime(msg.timestamp) : ""
        color: Theme.textSecondary
        font.pixelSize: Theme.fontNormal
    }
}

// One message of the list: the time separator when it carries one, then the line the message
// is drawn as, which the list's delegate chooser puts inside it for the message's kind.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Ui

Column {
    id: msg
    required property int index
    required property string msgKey
    required property double timestamp
    required property bool showTimeFlag

    objectName: "message_" + msgKey
    spacing: 6
    padding: 0

    Label {
        objectName: "timeSeparator"
        visible: msg.showTimeFlag
        width: msg.width
        horizontalAlignment: Text.AlignHCenter
        text: visible ? TimeFormat.formatRelativeTime(msg.timestamp) : ""
        color: Theme.textSecondary
        font.pixelSize: Theme.fontNormal
    }
}

// One message of the list: the time separator when it carries one, then the line the message
// is drawn as — a placeholder for red envelopes and transfers, a system line (a red-envelope
// receipt or a text with the friend-request link), or the user's own message at the right
// and others' at the left.
import QtQuick
import QtQuick.Controls
import Quorix.Core

Column {
    id: msg
    required property int index
    required property string msgKey
    required property double sendMsgUserId
    required property string userName
    required property string userAvatar
    required property int messageType
    required property int contentType
    required property string text
    required property string fullPath
    required property double timestamp
    required property bool showTimeFlag
    required property int groupType
    required property bool isOwn
    required property string placeholderText
    required property string receiptText
    required property bool offersFriendApply
    signal avatarClicked(double userId)
    signal imageClicked(string msgKey)
    signal friendApplyClicked()

    objectName: "message_" + msgKey
    spacing: 6
    padding: 0

    Label {
        objectName: "timeSeparator"
        visible: msg.showTimeFlag
        width: msg.width
        horizontalAlignment: Text.AlignHCenter
        text: visible ? TimeFormat.formatRelativeTime(msg.timestamp) : ""
        color: "#999999"
        font.pixelSize: 14
    }

    Loader {
        width: msg.width
        sourceComponent: {
            if (msg.messageType === 0)
                return msg.contentType === 7 ? receipt : systemLine
            if (msg.placeholderText !== "")
                return placeholder
            return msg.isOwn ? ownMessage : otherMessage
        }
    }

    Component {
        id: placeholder
        Label {
            objectName: "placeholderLine"
            text: msg.placeholderText
            horizontalAlignment: Text.AlignHCenter
            color: "#999999"
            font.pixelSize: 12
        }
    }
    Component {
        id: receipt
        RedEnvelopeReceiptLine { text: msg.receiptText }
    }
    Component {
        id: systemLine
        SystemLine {
            text: msg.text
            offersFriendApply: msg.offersFriendApply
            onFriendApplyClicked: msg.friendApplyClicked()
        }
    }
    Component {
        id: ownMessage
        MessageRow {
            own: true
            userName: msg.userName
            userAvatar: msg.userAvatar
            contentType: msg.contentType
            text: msg.text
            fullPath: msg.fullPath
            onAvatarClicked: msg.avatarClicked(msg.sendMsgUserId)
            onImageClicked: msg.imageClicked(msg.msgKey)
        }
    }
    Component {
        id: otherMessage
        MessageRow {
            own: false
            showName: msg.groupType === 1
            userName: msg.userName
            userAvatar: msg.userAvatar
            contentType: msg.contentType
            text: msg.text
            fullPath: msg.fullPath
            onAvatarClicked: msg.avatarClicked(msg.sendMsgUserId)
            onImageClicked: msg.imageClicked(msg.msgKey)
        }
    }
}

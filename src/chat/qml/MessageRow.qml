// A message sent by a user: own messages at the right (bubble, then avatar), others' at the
// left (avatar, then — in a group — the sender's name above the bubble). An own message the
// server has not confirmed shows where it is left of the bubble: its upload (with cancel),
// "发送中", or "发送失败" with the resend button (and cancel for a picture not sent).
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

Item {
    id: row
    property bool own: false
    property bool avatarMarked: false
    property bool showName: false
    property string userName
    property string userAvatar
    // The sender's id, for the tile drawn while there is no picture.
    property string userSeed
    property int body: ChatMessageListModel.Text
    property string text
    property string fullPath
    property string callText
    property bool callVideo: false
    property bool callOutgoing: false
    property int sendState: ChatMessageListModel.Sent
    property double uploadProgress: 0
    signal avatarClicked()
    signal imageClicked()
    signal resendClicked()
    signal cancelClicked()
    signal callClicked()
    implicitHeight: Math.max(avatar.height, column.implicitHeight)

    MessageAvatar {
        id: avatar
        x: row.own ? row.width - width - 12 : 12
        source: row.userAvatar
        name: row.userName
        seed: row.userSeed
        onClicked: row.avatarClicked()
        FocusRing { visible: row.avatarMarked }
    }
    Column {
        id: column
        x: row.own ? avatar.x - 8 - width : avatar.x + avatar.width + 8
        spacing: 4
        Label {
            objectName: "senderName"
            visible: row.showName
            width: Math.min(implicitWidth, 200)
            text: row.userName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
        }
        MessageBubble {
            own: row.own
            body: row.body
            text: row.text
            fullPath: row.fullPath
            callText: row.callText
            callVideo: row.callVideo
            callOutgoing: row.callOutgoing
            onImageClicked: row.imageClicked()
            onCallClicked: row.callClicked()
        }
    }
    Row {
        id: sendStateRow
        objectName: "sendStateRow"
        visible: row.own && row.sendState !== ChatMessageListModel.Sent
        x: column.x - 8 - width
        y: Math.max(0, (row.height - height) / 2)
        spacing: 6
        Label {
            objectName: "sendStateText"
            anchors.verticalCenter: parent.verticalCenter
            text: row.sendState === ChatMessageListModel.Uploading ? S.uploadingPercent(Math.round(row.uploadProgress * 100))
                : row.sendState === ChatMessageListModel.Failed ? S.msgSendFailed
                : S.msgSending
            textFormat: Text.PlainText
            color: row.sendState === ChatMessageListModel.Failed ? Theme.error : Theme.textSecondary
            font.pixelSize: Theme.fontSmall
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        PlainButton {
            objectName: "resendButton"
            visible: row.sendState === ChatMessageListModel.Failed
            anchors.verticalCenter: parent.verticalCenter
            text: S.resendMsg
            ringRadius: 4
            contentItem: Label {
                text: "↻ " + S.resendMsg
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: Theme.fontSmall
            }
            onClicked: row.resendClicked()
        }
        PlainButton {
            objectName: "cancelSendButton"
            // A picture not sent yet may be given up; a text may already be with the server.
            visible: row.body === ChatMessageListModel.Image
                     && (row.sendState === ChatMessageListModel.Uploading || row.sendState === ChatMessageListModel.Failed)
            anchors.verticalCenter: parent.verticalCenter
            text: S.cancel
            ringRadius: 4
            contentItem: Label {
                text: S.cancel
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
            onClicked: row.cancelClicked()
        }
    }
}

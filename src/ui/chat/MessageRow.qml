// A message sent by a user: own messages at the right (bubble, then avatar), others' at the
// left (avatar, then — in a group — the sender's name above the bubble).
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.Ui

Item {
    id: row
    property bool own: false
    property bool showName: false
    property string userName
    property string userAvatar
    property int body: ChatMessageListModel.Text
    property string text
    property string fullPath
    signal avatarClicked()
    signal imageClicked()
    implicitHeight: Math.max(avatar.height, column.implicitHeight)

    MessageAvatar {
        id: avatar
        x: row.own ? row.width - width - 12 : 12
        source: row.userAvatar
        name: row.userName
        onClicked: row.avatarClicked()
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
            onImageClicked: row.imageClicked()
        }
    }
}

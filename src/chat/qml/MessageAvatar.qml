// The 40 × 40 avatar beside a message; clicking it opens the sender's profile (the chat
// decides whether there is one to open). Not a Tab stop: the message list moves a mark among
// the avatars with the arrow keys.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

PlainButton {
    id: avatar
    objectName: "messageAvatar"
    property string name
    // The sender's id: the colour of the tile drawn when there is no picture.
    property string seed
    property alias source: picture.source
    width: 40
    height: 40
    focusPolicy: Qt.NoFocus
    Accessible.name: name !== "" ? name : S.avatar
    contentItem: Avatar {
        id: picture
        name: avatar.name
        seed: avatar.seed
    }
}

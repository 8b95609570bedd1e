// The 40 × 40 avatar beside a message; clicking it opens the sender's profile (the chat
// decides whether there is one to open).
import QtQuick
import Quorix.Ui

NetworkImage {
    id: avatar
    objectName: "messageAvatar"
    property string name
    signal clicked()
    width: 40
    height: 40
    fallback: "qrc:/Quorix/Ui/assets/images/default_avatar.jpg"
    Accessible.role: Accessible.Button
    Accessible.name: name
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: avatar.clicked()
    }
}

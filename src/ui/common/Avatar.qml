// A person's or a group's picture. With no picture set, a tile stands in for it: the first
// character of the name on a colour derived from the id (AvatarLook), drawn as text at the
// size shown, so it stays sharp from the 36 px search hit to the 80 px profile.
import QtQuick
import Quorix.Core
import Quorix.Ui

Item {
    id: root
    property string source
    // Whose tile: the name gives the character, the id the colour (the name when there is
    // no id), so renaming keeps the colour.
    property string name
    property string seed
    readonly property bool tileShown: source === ""
    readonly property string initial: AvatarLook.initial(name)

    NetworkImage {
        objectName: "avatarPicture"
        anchors.fill: parent
        visible: !root.tileShown
        source: root.source
    }
    Rectangle {
        objectName: "avatarTile"
        anchors.fill: parent
        visible: root.tileShown
        color: AvatarLook.colour(root.seed !== "" ? root.seed : root.name)
        radius: Math.round(root.width / 10)
        Text {
            objectName: "avatarInitial"
            anchors.fill: parent
            visible: root.initial !== ""
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: root.initial
            color: Theme.textOnPrimary
            font.pixelSize: Math.max(8, Math.round(root.height * 0.46))
            font.bold: true
        }
        // A name with nothing to read in it gets the person outline instead.
        Icon {
            anchors.centerIn: parent
            visible: root.initial === ""
            name: "user"
            tint: "white"
            size: Math.round(root.height * 0.6)
        }
    }
}

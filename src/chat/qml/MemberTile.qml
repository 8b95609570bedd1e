// One member in the chat settings: the 40 × 40 avatar (or the default one) and the name under
// it, cut with an ellipsis.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

PlainButton {
    id: tile
    objectName: "memberTile"
    property string name
    property string avatar
    property string seed
    height: 62
    text: name
    Accessible.name: name !== "" ? name : S.avatar
    contentItem: Item {
        Avatar {
            id: picture
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            source: tile.avatar
            name: tile.name
            seed: tile.seed
        }
        Label {
            anchors { top: picture.bottom; topMargin: 4; left: parent.left; right: parent.right }
            text: tile.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSmall
        }
    }
}

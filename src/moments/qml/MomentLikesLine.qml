// The likes of a moment: on a light block, a red heart and every liker's name followed by a
// comma, in blue bold, each at most 100 pixels wide, flowing onto further lines.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Rectangle {
    id: line
    objectName: "momentLikesLine"
    property var likers: []
    color: Theme.momentBlock
    height: flow.height + 8
    Accessible.role: Accessible.StaticText
    Accessible.name: S.momentLikes + " " + likers.join(", ")

    Flow {
        id: flow
        x: 6
        y: 4
        width: line.width - 12
        spacing: 6
        Item {
            width: 18
            height: 18
            Icon { anchors.centerIn: parent; name: "heart"; tint: Theme.iconLiked; size: 14 }
        }
        Repeater {
            model: line.likers
            delegate: Label {
                required property string modelData
                objectName: "momentLiker"
                width: Math.min(implicitWidth, 100) + 4
                rightPadding: 4
                textFormat: Text.PlainText
                text: modelData + ","
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.momentName
                font.pixelSize: Theme.fontNormal
                font.bold: true
            }
        }
    }
}

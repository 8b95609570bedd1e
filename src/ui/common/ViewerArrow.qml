// An arrow of the picture viewers: a real button, 48 px round, its white chevron on a dark
// round backdrop of its own so it stays visible on any picture (a white one, a broken one's
// grey), a little lighter under the pointer. `forward` points it right.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: arrow
    property bool forward: false
    width: 48
    height: 48
    ringRadius: width / 2
    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(0, 0, 0, arrow.pressed ? 0.75 : arrow.hovered ? 0.6 : 0.45)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.35)
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: arrow.forward ? "next" : "prev"
            tint: "white"
            size: 28
        }
    }
}

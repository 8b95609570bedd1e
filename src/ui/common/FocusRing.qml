// The mark of the control that has the keyboard focus: a ring just outside its parent, or
// just inside it for rows that touch their neighbours in a clipped list.
import QtQuick
import Quorix.Ui

Rectangle {
    objectName: "focusRing"
    property bool inside: false
    property real parentRadius: 0
    anchors.fill: parent
    anchors.margins: inside ? 0 : -border.width
    radius: parentRadius > 0 ? parentRadius + (inside ? 0 : border.width) : 0
    z: 10
    color: Theme.outlineFill
    border.color: Theme.focusRing
    border.width: Theme.focusRingWidth
}

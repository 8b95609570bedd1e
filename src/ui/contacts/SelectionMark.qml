// The tick box of a pick list: 15 × 15, rounded, a 2-wide border; filled with the primary
// colour when chosen.
import QtQuick
import Quorix.Ui

Rectangle {
    property bool checked: false
    width: 15
    height: 15
    radius: 10
    border.width: 2
    border.color: checked ? Theme.primary : "black"
    color: checked ? Theme.primary : "transparent"
}

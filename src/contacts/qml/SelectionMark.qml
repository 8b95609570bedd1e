// The selection mark of a chooser row: a 15-by-15 square with rounded corners, filled in the
// primary colour when chosen, a black outline otherwise.
import QtQuick
import Quorix.Ui

Rectangle {
    property bool selected: false
    width: 15
    height: 15
    radius: 10
    border.width: 2
    border.color: selected ? Theme.primary : "black"
    color: selected ? Theme.primary : "transparent"
}

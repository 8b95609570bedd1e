// A line icon of assets/icons (drawn by scripts/make-icons.py): `name` and `tint` pick the
// file ("chat" + Theme.iconOnMenu → chat_white.svg); rendered sharp at its size.
import QtQuick
import Quorix.Ui

Image {
    property string name
    property string tint: Theme.iconDefault
    property int size: 24
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    source: name === "" ? "" : "qrc:/Quorix/Ui/assets/icons/" + name + "_" + tint + ".svg"
    fillMode: Image.PreserveAspectFit
    smooth: true
}

// The frame of every page: white background; dragging an empty part moves the window.
import QtQuick
import Quorix.Core

Rectangle {
    color: "white"
    MouseArea {
        anchors.fill: parent
        onPressed: WindowUtils.dragWindow()
    }
}

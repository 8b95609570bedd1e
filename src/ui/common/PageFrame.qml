// The frame of every page: white background; dragging an empty part moves the window.
import QtQuick
import Quorix.Core
import Quorix.Ui

Rectangle {
    color: Theme.background
    MouseArea {
        anchors.fill: parent
        onPressed: WindowUtils.dragWindow()
    }
}

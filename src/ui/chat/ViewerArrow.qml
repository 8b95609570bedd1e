// A white arrow of the image viewer.
import QtQuick
import QtQuick.Controls

Label {
    id: arrow
    signal clicked()
    width: 48
    height: 64
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: "white"
    font.pixelSize: 40
    Accessible.role: Accessible.Button
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: arrow.clicked()
    }
}

// A white arrow of the image viewer.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

PlainButton {
    id: arrow
    width: 48
    height: 64
    contentItem: Label {
        textFormat: Text.PlainText
        text: arrow.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.textOnPrimary
        font.pixelSize: Theme.fontViewerArrow
    }
}

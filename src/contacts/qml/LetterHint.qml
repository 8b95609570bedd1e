// The letter under the pointer while the letter bar is dragged: white on translucent black.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Rectangle {
    objectName: "letterHint"
    property string letter
    visible: letter !== ""
    width: 72
    height: 72
    radius: 20
    color: Theme.letterHint
    Label {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: parent.letter
        color: Theme.textOnPrimary
        font.pixelSize: Theme.fontLetterHint
    }
}

// The letter bar along the right edge of a letter-indexed list: every letter of `letters` in
// black; pressing or dragging over it shows the letter under the pointer in a large box and asks
// for that letter (letterChosen). The list it serves takes letter keys from the keyboard, so the
// bar itself is not a Tab stop.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Item {
    id: bar
    objectName: "letterBar"
    property var letters: []
    signal letterChosen(string letter)
    width: 20
    Accessible.role: Accessible.ScrollBar
    Accessible.name: S.letterIndex

    readonly property real rowHeight: letters.length > 0 ? Math.min(18, height / letters.length) : 18
    property string hint: ""

    Column {
        id: column
        anchors.centerIn: parent
        Repeater {
            model: bar.letters
            Label {
                required property string modelData
                width: bar.width
                height: bar.rowHeight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: modelData === "" ? " " : modelData
                color: Theme.textPrimary
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    MouseArea {
        anchors.fill: column
        cursorShape: Qt.PointingHandCursor
        function choose(y) {
            if (bar.letters.length === 0)
                return
            const i = Math.max(0, Math.min(bar.letters.length - 1, Math.floor(y / bar.rowHeight)))
            if (bar.hint !== bar.letters[i]) {
                bar.hint = bar.letters[i]
                bar.letterChosen(bar.hint)
            }
        }
        onPressed: (mouse) => choose(mouse.y)
        onPositionChanged: (mouse) => { if (pressed) choose(mouse.y) }
        onReleased: bar.hint = ""
        onCanceled: bar.hint = ""
    }
}

// One line of someone's text (a name, a title) that may be longer than its place: cut with
// "…", and the whole text in a tooltip while the pointer rests on it, or for assistive
// technology in its name. Always plain text, in the tooltip too (Qt's own tooltip guesses
// markup).
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Label {
    id: label
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    HoverHandler { id: hover }
    ToolTip {
        objectName: "elidedLabelTip"
        visible: label.truncated && hover.hovered
        delay: 500
        width: Math.min(implicitWidth, 360)
        contentItem: Label {
            objectName: "elidedLabelTipText"
            text: label.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textOnPrimary
        }
        background: Rectangle { color: Theme.tooltipBackground; radius: 4 }
    }
}

// One user of a pick list (choosing friends or members): the tick box, the 40 × 40 avatar, the
// name in bold and "ID: " with the account number under it. The list, not the row, is the Tab
// stop; Space or Enter ticks the current row, as a click does.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

ItemDelegate {
    id: row
    property bool ticked: false
    // The current row of a list that has the keyboard focus.
    property bool current: false
    property string name
    property string avatar
    property string seed
    property string chatNumber
    implicitHeight: 60
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: ticked
    Accessible.name: name
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { visible: row.current; inside: true }
    background: Rectangle { color: row.hovered ? Theme.contactSelected : Theme.background }

    contentItem: Item {
        SelectionMark {
            id: mark
            objectName: "selectionMark"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            selected: row.ticked
        }
        Avatar {
            id: picture
            anchors { left: mark.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
            width: 40
            height: 40
            source: row.avatar
            name: row.name
            seed: row.seed
        }
        Column {
            anchors { left: picture.right; leftMargin: 10; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 2
            Label {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: true
                font.pixelSize: Theme.fontContactName
            }
            Label {
                width: parent.width
                text: "ID: " + row.chatNumber
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}

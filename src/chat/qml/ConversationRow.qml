// One conversation row: picture with the unread badge, title with the time, preview with
// the mute and pin marks, a thin line. Light grey while it is the open chat. The list, not the
// row, is the Tab stop: the current row holds the focus there, arrows move it between rows and
// Enter or Space opens the row, as a click does. A right click, the menu key or Shift+F10 asks
// for the row's menu (menuRequested, at a point of the row).
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.I18n
import Quorix.Ui

ItemDelegate {
    id: row
    objectName: "conversationRow_" + groupId
    required property int index
    required property string groupId
    required property string groupName
    required property bool isGroup
    required property bool isNotice
    required property string groupAvatar
    required property string lastMsgContent
    required property string lastMsgUserName
    required property double lastMsgTime
    required property int unReadNum
    required property bool isPinned
    required property bool isMuted
    required property string draft
    property bool selected: false
    // Text typed there and not sent stands in for the last message, except in the open chat.
    readonly property bool showsDraft: draft !== "" && !selected

    readonly property string title: groupName + (isGroup ? " 【" + S.group + "】" : "")
    // The row's fill.
    readonly property color color: selected ? Theme.rowSelected : Theme.background
    implicitHeight: 64
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: showsDraft ? title + " " + S.draftTag : title
    signal menuRequested(point at)
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            row.menuRequested(Qt.point(row.width / 2, row.height / 2))
            event.accepted = true
        }
    }
    // Takes the right button's press, so that it never also opens the row; the left one goes
    // on to the row.
    MouseArea {
        anchors.fill: parent
        z: 20
        acceptedButtons: Qt.RightButton
        onClicked: mouse => row.menuRequested(Qt.point(mouse.x, mouse.y))
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    // A row waiting in the list's pool for reuse still names its old conversation: hidden, it
    // is out of reach of clicks, the keyboard and assistive technology.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true
    FocusRing { visible: row.activeFocus; inside: true }
    background: Rectangle { color: row.color }

    contentItem: Item {
        objectName: "conversationRowArea"

        Avatar {
            id: picture
            objectName: "conversationPicture"
            x: 12
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: row.isNotice ? "qrc:/Quorix/Ui/assets/images/notice.png" : row.groupAvatar
            name: row.groupName
            seed: row.groupId
        }
        UnreadBadge {
            // On the picture's top-right corner; however wide "99+" grows, it grows to the left,
            // over the picture, and never reaches the title 10 px to the right.
            z: 1
            x: picture.x + picture.width + 4 - width
            y: picture.y - 4
            count: row.unReadNum
            muted: row.isMuted
        }

        Item {
            id: texts
            anchors { left: picture.right; leftMargin: 10; right: parent.right; rightMargin: 12; top: parent.top; bottom: parent.bottom }
            Label {
                id: time
                objectName: "conversationTime"
                anchors { right: parent.right; top: parent.top; topMargin: 12 }
                textFormat: Text.PlainText
                text: TimeFormat.formatRelativeTime(row.lastMsgTime)
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
            ElidedLabel {
                objectName: "conversationTitle"
                anchors { left: parent.left; right: time.left; rightMargin: 6; baseline: time.baseline }
                text: row.title
                font.bold: true
                font.pixelSize: Theme.fontLarge
            }
            Row {
                id: marks
                anchors { right: parent.right; bottom: parent.bottom; bottomMargin: 12 }
                spacing: 4
                ChatIcon { objectName: "mutedMark"; visible: row.isMuted; kind: "mute" }
                ChatIcon { objectName: "pinnedMark"; visible: row.isPinned; kind: "pin" }
            }
            Label {
                id: draftTag
                objectName: "draftTag"
                visible: row.showsDraft
                anchors { left: parent.left; verticalCenter: marks.verticalCenter }
                rightPadding: 2
                text: S.draftTag
                color: Theme.danger
                font.pixelSize: Theme.fontSmall
            }
            Label {
                objectName: "conversationPreview"
                anchors { left: draftTag.visible ? draftTag.right : parent.left; right: marks.left; rightMargin: 6; verticalCenter: marks.verticalCenter }
                text: row.showsDraft ? row.draft.replace(/\s+/g, " ")
                    : row.isGroup ? row.lastMsgUserName + ": " + row.lastMsgContent : row.lastMsgContent
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
            Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.rowDivider }
        }
    }
}

// One message found by a search: the conversation's picture and name (in the conversation
// list's search; the chat's own search leaves them out), the time, and a line of the message
// with the match in the theme's colour. The list, not the row, is the Tab stop.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Ui

ItemDelegate {
    id: row
    objectName: "messageHit_" + msgKey
    required property int index
    required property string groupId
    required property string msgKey
    required property double timestamp
    required property string snippet
    required property int matchStart
    required property int matchLength
    required property string conversationName
    required property string conversationAvatar
    property bool showConversation: true
    property bool current: false

    // The match is coloured by a label of its own: the message's text is never markup.
    readonly property string before: snippet.substring(0, matchStart)
    readonly property string match: snippet.substring(matchStart, matchStart + matchLength)
    readonly property string after: snippet.substring(matchStart + matchLength)

    implicitHeight: showConversation ? 60 : 44
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: (showConversation ? conversationName + " " : "") + snippet
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    // The current hit is marked while the keyboard is in the list.
    readonly property bool keyboardCurrent: current && ListView.view !== null && ListView.view.activeFocus
    FocusRing { visible: row.keyboardCurrent; inside: true }
    background: Rectangle { color: row.keyboardCurrent || row.hovered ? Theme.rowSelected : Theme.background }

    contentItem: Item {
        Avatar {
            id: picture
            visible: row.showConversation
            x: 12
            width: visible ? 36 : 0
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            source: row.conversationAvatar
            name: row.conversationName
            seed: row.groupId
        }
        Label {
            id: name
            objectName: "messageHitConversation"
            visible: row.showConversation
            anchors { left: picture.right; leftMargin: 10; right: time.left; rightMargin: 6; top: parent.top; topMargin: 10 }
            text: row.conversationName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontNormal
        }
        Label {
            id: time
            anchors { right: parent.right; rightMargin: 12; top: parent.top; topMargin: row.showConversation ? 10 : 13 }
            textFormat: Text.PlainText
            text: TimeFormat.formatRelativeTime(row.timestamp)
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
        }
        Row {
            id: snippetLine
            objectName: "messageHitSnippet"
            readonly property color tint: row.showConversation ? Theme.textSecondary : Theme.textPrimary
            anchors {
                left: row.showConversation ? picture.right : parent.left
                leftMargin: row.showConversation ? 10 : 12
                right: row.showConversation ? parent.right : time.left
                rightMargin: row.showConversation ? 12 : 6
            }
            y: row.showConversation ? name.y + name.height + 4 : (parent.height - height) / 2
            // The row speaks for the line.
            Accessible.ignored: true
            Label {
                id: beforeMatch
                objectName: "messageHitBefore"
                width: Math.min(implicitWidth, snippetLine.width / 2)
                text: row.before
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                maximumLineCount: 1
                color: snippetLine.tint
                font.pixelSize: Theme.fontSmall
                Accessible.ignored: true
            }
            Label {
                id: matched
                objectName: "messageHitMatch"
                width: Math.min(implicitWidth, snippetLine.width - beforeMatch.width)
                text: row.match
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.primary
                font.pixelSize: Theme.fontSmall
                Accessible.ignored: true
            }
            Label {
                objectName: "messageHitAfter"
                width: Math.max(0, snippetLine.width - beforeMatch.width - matched.width)
                visible: width > 0
                text: row.after
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: snippetLine.tint
                font.pixelSize: Theme.fontSmall
                Accessible.ignored: true
            }
        }
    }
}

// The search in the open chat, under its title bar: a field and, below it, the messages of
// this chat that contain what is typed (ChatSearchModel). Down goes from the field to the
// hits, Enter opens one (the chat scrolls to it, reading older pages as needed), Escape or
// the close button ends the search.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

Rectangle {
    id: bar
    objectName: "chatSearchBar"
    signal closed()
    color: Theme.background
    implicitHeight: fieldRow.height + (hits.visible ? hits.height + 1 : 0) + 12
    border.width: 1
    border.color: Theme.panelBorder

    function start() {
        ChatSearchModel.prepare()
        field.text = ChatSearchModel.query
        field.forceActiveFocus()
        field.selectAll()
    }
    function close() {
        ChatSearchModel.clear()
        bar.closed()
    }

    Item {
        id: fieldRow
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
        height: 32
        SearchField {
            id: field
            objectName: "chatSearchField"
            anchors { left: parent.left; right: closeButton.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
            placeholderText: S.chatSearch
            onEdited: text => ChatSearchModel.search(text)
            Keys.onDownPressed: if (hits.count > 0) hits.forceActiveFocus()
            Keys.onReturnPressed: if (hits.count > 0) hits.open(0)
            Keys.onEnterPressed: if (hits.count > 0) hits.open(0)
            Keys.onEscapePressed: bar.close()
        }
        PlainButton {
            id: closeButton
            objectName: "chatSearchClose"
            width: 28
            height: 28
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            text: "\u2715"
            Accessible.name: S.chatSearchClose
            contentItem: Label {
                textFormat: Text.PlainText
                text: closeButton.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.textSecondary
            }
            onClicked: bar.close()
        }
    }
    Label {
        objectName: "chatNoSearchHit"
        anchors { left: parent.left; right: parent.right; top: fieldRow.bottom; topMargin: 4 }
        visible: ChatSearchModel.query.trim() !== "" && hits.count === 0
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: ChatSearchModel.indexing ? S.searchIndexing(ChatSearchModel.indexProgress) : S.noSearchHit
        color: Theme.textSecondary
        font.pixelSize: Theme.fontSmall
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MessageHitList {
        id: hits
        objectName: "chatHitList"
        visible: count > 0
        anchors { left: parent.left; right: parent.right; top: fieldRow.bottom; topMargin: 6 }
        height: Math.min(contentHeight, 280)
        results: ChatSearchModel
        showConversation: false
        onLeftAtTop: field.forceActiveFocus()
        onEscaped: bar.close()
        onOpened: bar.closed()
    }
}

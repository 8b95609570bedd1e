// The hits of a message search as a keyboard-driven list: Up and Down move through them,
// Enter or Space (or a click) opens the message, Up on the first and Escape hand the keyboard
// back to the search field (leftAtTop, escaped).
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.I18n

ListView {
    id: list
    required property MessageSearchModel results
    property bool showConversation: true
    signal leftAtTop()
    signal escaped()
    signal opened()

    model: results
    clip: true
    activeFocusOnTab: count > 0
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true
    currentIndex: 0
    Accessible.role: Accessible.List
    Accessible.name: S.chatHistory
    ScrollBar.vertical: ScrollBar {}

    function open(row) {
        if (row < 0 || row >= count)
            return
        list.opened()
        list.results.activate(row)
    }
    Keys.onUpPressed: event => {
        if (currentIndex <= 0)
            list.leftAtTop()
        else
            decrementCurrentIndex()
    }
    Keys.onReturnPressed: open(currentIndex)
    Keys.onEnterPressed: open(currentIndex)
    Keys.onSpacePressed: open(currentIndex)
    Keys.onEscapePressed: list.escaped()
    Connections {
        target: list.results
        function onModelReset() { list.currentIndex = 0 }
    }

    delegate: MessageHitRow {
        width: ListView.view.width
        showConversation: list.showConversation
        current: ListView.isCurrentItem
        onClicked: {
            list.currentIndex = index
            list.open(index)
        }
    }
}

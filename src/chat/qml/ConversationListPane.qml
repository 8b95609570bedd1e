// The conversation list pane of the main window (300 wide): the search field and the rows
// of MsgPageModel's filtered list. The list is read from the cache when the pane first shows.
// Tab goes from the search field to the list, which is one stop: the current row takes the
// focus, the arrow keys move it and Enter or Space opens the conversation. While a search is
// typed, the conversations whose name matches stay on top and the messages that contain it
// follow under "聊天记录" (GlobalSearchModel): Down from the field goes to them, Escape there or
// in the field ends the search.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Account
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

Item {
    id: pane
    objectName: "conversationListPane"
    anchors.fill: parent
    property bool loadedOnce: false

    function loadOnce() {
        if (loadedOnce || !visible)
            return
        loadedOnce = true
        MsgPageModel.updateMsgList()
    }
    Component.onCompleted: loadOnce()
    onVisibleChanged: loadOnce()
    readonly property bool searching: MsgPageModel.searchText.trim() !== ""

    function focusField() { search.forceActiveFocus() }
    function endSearch() {
        MsgPageModel.updateSearchText("")
        focusField()
    }

    SearchField {
        id: search
        objectName: "conversationSearchField"
        focus: true
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        placeholderText: S.search
        text: MsgPageModel.searchText
        onEdited: text => MsgPageModel.updateSearchText(text)
        // The message index builds while the user starts typing.
        onActiveFocusChanged: if (activeFocus) GlobalSearchModel.prepare()
        Keys.onDownPressed: {
            if (pane.searching && hits.count > 0)
                hits.forceActiveFocus()
            else if (list.count > 0)
                list.forceActiveFocus()
        }
        Keys.onEscapePressed: event => {
            event.accepted = pane.searching
            if (pane.searching)
                pane.endSearch()
        }
    }

    // A thin line while the list may be incomplete: receiving what came while away, or no
    // connection (with when the list was last complete).
    Label {
        id: status
        objectName: "connectionStatus"
        anchors { left: parent.left; right: parent.right; top: search.bottom; topMargin: 6 }
        visible: MsgPageModel.loading || (UserInfoModel.loaded && !MsgPageModel.online)
        topPadding: 3
        bottomPadding: 3
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.textSecondary
        font.pixelSize: Theme.fontSmall
        background: Rectangle { color: Theme.searchBackground }
        textFormat: Text.PlainText
        text: MsgPageModel.loading ? "收取中…"
              : "连接中…" + (MsgPageModel.lastSyncMs > 0
                            ? " 上次同步 " + TimeFormat.formatRelativeTime(MsgPageModel.lastSyncMs) : "")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ListView {
        id: list
        objectName: "conversationList"
        anchors { left: parent.left; right: parent.right; top: status.visible ? status.bottom : search.bottom; topMargin: 10 }
        // While searching, the matching conversations take what they need, up to half the pane.
        height: pane.searching ? Math.min(contentHeight, (pane.height - y) / 2) : pane.height - y
        clip: true
        model: MsgPageModel.filtered
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: S.msg
        ScrollBar.vertical: ScrollBar {}
        // A conversation that moves to the top is taken out and put back; its row is reused,
        // not built again.
        reuseItems: true
        // The list draws no highlight, but its stand-in item would glide after the open chat's
        // row each time rows move, redrawing the window at full rate through a burst.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        // However a conversation was opened (a row, a search hit, a notification, a profile),
        // its row is the selected one and the keyboard goes on from there.
        function followOpenChat() {
            const row = MsgPageModel.filtered.rowOf(ChatPageModel.chatGroupId)
            if (row >= 0)
                currentIndex = row
        }
        Connections {
            target: ChatPageModel
            function onChatGroupIdChanged() { list.followOpenChat() }
        }
        delegate: ConversationRow {
            width: list.width
            selected: groupId === ChatPageModel.chatGroupId
            onClicked: {
                // The keyboard goes on from the row last opened.
                list.currentIndex = index
                MsgPageModel.goChat(groupId)
            }
        }
    }

    NoDataView {
        anchors.centerIn: list
        visible: list.count === 0 && !MsgPageModel.loading && !pane.searching
    }

    // The messages that contain the search text.
    Item {
        objectName: "chatHistorySection"
        visible: pane.searching
        anchors { left: parent.left; right: parent.right; top: list.bottom; bottom: parent.bottom }
        Label {
            id: historyHeader
            objectName: "chatHistoryHeader"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            leftPadding: 12
            topPadding: 8
            bottomPadding: 6
            text: S.chatHistory
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        MessageHitList {
            id: hits
            objectName: "globalHitList"
            anchors { left: parent.left; right: parent.right; top: historyHeader.bottom; bottom: parent.bottom }
            results: GlobalSearchModel
            onLeftAtTop: pane.focusField()
            onEscaped: pane.endSearch()
        }
        Label {
            objectName: "noSearchHit"
            anchors { left: parent.left; right: parent.right; top: historyHeader.bottom; topMargin: 10 }
            visible: hits.count === 0
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: GlobalSearchModel.indexing ? S.searchIndexing(GlobalSearchModel.indexProgress) : S.noSearchHit
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}

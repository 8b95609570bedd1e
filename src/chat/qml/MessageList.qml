// The open chat's messages, newest at the bottom: the list model is newest-first, so the view
// lays it out bottom-to-top and starts at the bottom. Coming near the oldest row shown asks the
// model for the next older page (fetchMore); the rows are added above without moving what is
// on screen. Each message kind has its own delegate. A click on the list takes the focus from
// the input box.
//
// The list is one Tab stop and is read with the keyboard: PageUp/PageDown scroll a page,
// Up/Down a line, Ctrl+Home/Ctrl+End (or Home/End) go to the oldest message loaded and to the
// newest. The avatars are not Tab stops of their own: Left/Right move the mark from one
// sender's avatar to the next, Enter or Space opens that sender's profile.
import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Quorix.Calls
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

ListView {
    id: list
    objectName: "messageList"
    required property ChatPageModel chat
    model: chat.messages
    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: 6
    activeFocusOnTab: true
    // The keys below scroll; the ListView's own would move the current row instead. No row is
    // current but for a found message's moment, so the focus stays on the list itself (a
    // current row would take it).
    keyNavigationEnabled: false
    currentIndex: -1
    Accessible.role: Accessible.List
    Accessible.name: S.messageList
    boundsBehavior: Flickable.StopAtBounds
    // Only what is near the screen is built; a long chat costs delegates for one screen.
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}
    header: Item { height: 10; width: 1 }
    footer: Item { height: 10; width: 1 }

    function releaseInputFocus() { list.forceActiveFocus() }

    Component { id: imageViewer; ImageViewer {} }
    // A line is about one line of text; a page keeps a line of the last one in view.
    readonly property real lineStep: 40
    readonly property real pageStep: Math.max(lineStep, height - lineStep)
    // Scrolls by dy (negative: towards older messages), within the content.
    function scrollBy(dy) {
        if (contentHeight <= height)
            return
        const top = originY
        const bottom = originY + contentHeight - height
        contentY = Math.max(top, Math.min(bottom, contentY + dy))
    }
    // The oldest row loaded comes to the top of the screen (reaching it asks for the next
    // older page, which goes above it); laid out again once the rows around it are built.
    function jumpToOldest() {
        if (count === 0)
            return
        const row = count - 1
        positionViewAtIndex(row, ListView.End)
        Qt.callLater(() => { if (row < count) positionViewAtIndex(row, ListView.End) })
    }
    // The row whose avatar carries the keyboard mark (-1: none yet).
    property int avatarRow: -1
    readonly property bool avatarMarked: activeFocus && avatarRow >= 0 && avatarRow < count
    onCountChanged: if (avatarRow >= count) avatarRow = -1
    Connections {
        target: list.chat.messages
        function onModelReset() {
            list.avatarRow = -1
            list.currentIndex = -1
        }
    }
    // The next row towards older (step 1) or newer (step -1) messages that has an avatar; the
    // first one is the newest row shown at the bottom of the screen.
    function moveAvatar(step) {
        let row = avatarRow
        if (row < 0)
            row = Math.max(0, indexAt(width / 2, contentY + height - 1)) - step
        for (;;) {
            row += step
            if (row < 0 || row >= count)
                return
            if (list.chat.messages.avatarSenderAt(row) !== 0) {
                avatarRow = row
                positionViewAtIndex(row, ListView.Contain)
                return
            }
        }
    }
    function openMarkedAvatar() {
        const sender = list.chat.messages.avatarSenderAt(avatarRow)
        if (sender !== 0)
            list.showProfile(sender)
    }
    Keys.onPressed: event => {
        const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
        switch (event.key) {
        case Qt.Key_PageUp: list.scrollBy(-list.pageStep); break
        case Qt.Key_PageDown: list.scrollBy(list.pageStep); break
        case Qt.Key_Up: list.scrollBy(-list.lineStep); break
        case Qt.Key_Down: list.scrollBy(list.lineStep); break
        case Qt.Key_Home: list.jumpToOldest(); break
        case Qt.Key_End: list.jumpToBottom(); break
        case Qt.Key_Left: list.moveAvatar(1); break
        case Qt.Key_Right: list.moveAvatar(-1); break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (!list.avatarMarked)
                return
            list.openMarkedAvatar()
            break
        default:
            return
        }
        event.accepted = true
    }
    FocusRing {
        parent: list
        visible: list.activeFocus && list.avatarRow < 0
        inside: true
    }

    function openImageViewer() {
        const viewer = imageViewer.createObject(Dialogs.host, { chat: list.chat })
        viewer.open()
    }

    function showProfile(userId) {
        list.releaseInputFocus()
        list.chat.goFriendInfo(userId)
    }

    function showImage(key) {
        list.chat.enlargeImg(key)
        list.openImageViewer()
    }

    // The view asks the model for more as it builds the oldest rows; reaching the top asks as
    // well, for a top that was reached without building a new row.
    onAtYBeginningChanged: if (atYBeginning && count > 0 && chat.messages.canFetchMore) chat.loadMore()
    // The model holds a window of the history: coming within a screen of its newest row while
    // newer ones are not held reads the next newer page.
    property bool placing: false
    function fetchNewerIfNear() {
        if (!placing && count > 0 && !chat.messages.atNewest && contentY + 2 * height >= originY + contentHeight)
            chat.messages.fetchNewer()
    }
    onAtYEndChanged: fetchNewerIfNear()

    TapHandler { onTapped: list.releaseInputFocus() }

    // The newest message is at the bottom (the end of the content in this layout). Messages
    // that arrive while the user reads further up are counted on the jump button.
    readonly property bool atBottom: count === 0 || (atYEnd && chat.messages.atNewest)
    property int unseen: 0
    onAtBottomChanged: if (atBottom) unseen = 0
    Connections {
        target: list.chat.messages
        function onRowsInserted(parent, first, last) {
            // Arrivals, not the newer pages of a window coming down the history.
            if (first === 0 && !list.atBottom && list.chat.messages.atNewest)
                list.unseen += last - first + 1
        }
        function onArrivedUnseen() { list.unseen += 1 }
        function onModelReset() { list.unseen = 0 }
    }
    // The "以下为新消息" line goes once the user has seen it and scrolled on past it (off the
    // screen either way); the model takes it away when the user replies.
    property bool markerSeen: false
    function followMarker() {
        const row = list.chat.messages.firstUnreadRow()
        if (row < 0) {
            list.markerSeen = false
            return
        }
        const entry = list.itemAtIndex(row)
        const shown = entry !== null && entry.y + entry.height > list.contentY && entry.y < list.contentY + list.height
        if (shown) {
            list.markerSeen = true
        } else if (list.markerSeen) {
            list.markerSeen = false
            list.chat.messages.dropFirstUnread()
        }
    }
    onContentYChanged: {
        followMarker()
        fetchNewerIfNear()
    }
    onHeightChanged: followMarker()
    Connections {
        target: list.chat.messages
        function onModelReset() {
            list.markerSeen = false
            Qt.callLater(list.followMarker)
        }
        // The line is placed (or its row built) after the rows: seen as it is drawn.
        function onDataChanged() { Qt.callLater(list.followMarker) }
        function onRowsInserted() { Qt.callLater(list.followMarker) }
    }
    // A message found by a search: the chat model has loaded it, the view brings it to the
    // middle and tints it for a moment.
    highlightFollowsCurrentItem: true
    highlightMoveDuration: 0
    // Nor does it grow or shrink towards the current row: each arrival would animate it.
    highlightResizeDuration: 0
    highlight: Rectangle {
        objectName: "messageFoundMark"
        visible: flash.running
        color: Theme.rowSelected
    }
    Timer { id: flash; interval: 1500; onTriggered: list.currentIndex = -1 }
    Connections {
        target: list.chat
        function onMessageFocusRequested(row, key) {
            // Newer pages wait until it is placed: they would move its row.
            list.placing = true
            list.currentIndex = row
            list.positionViewAtIndex(row, ListView.Center)
            flash.restart()
            // Rows above it may still change height as they are built.
            Qt.callLater(() => {
                const now = list.chat.messages.rowOf(key)
                if (now >= 0) {
                    list.currentIndex = now
                    list.positionViewAtIndex(now, ListView.Center)
                }
                list.placing = false
            })
        }
    }
    function jumpToBottom() {
        list.chat.showNewest()
        list.positionViewAtBeginning()
        list.unseen = 0
    }
    // Older pages are read until the line is there; it comes to the top of the screen.
    function jumpToFirstUnread() {
        const row = list.chat.showFirstUnread()
        if (row < 0)
            return
        list.positionViewAtIndex(row, ListView.End)
        // Rows below it may still change height as they are built.
        Qt.callLater(() => {
            const again = list.chat.messages.firstUnreadRow()
            if (again >= 0)
                list.positionViewAtIndex(again, ListView.End)
        })
    }

    PlainButton {
        id: unreadJump
        objectName: "jumpToFirstUnreadButton"
        parent: list
        visible: list.chat.messages.unreadPending && !list.markerSeen
        anchors { right: parent.right; top: parent.top; rightMargin: 16; topMargin: 12 }
        z: 10
        height: 30
        width: unreadLabel.implicitWidth + 24
        text: S.jumpToFirstUnread
        ringRadius: 15
        background: Rectangle { radius: 15; color: Theme.background; border.width: 1; border.color: Theme.panelBorder }
        contentItem: Item {
            Label {
                id: unreadLabel
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "↑ " + unreadJump.text
                color: Theme.primary
                font.pixelSize: Theme.fontSmall
            }
        }
        onClicked: list.jumpToFirstUnread()
    }

    PlainButton {
        id: jump
        objectName: "jumpToBottomButton"
        parent: list
        visible: !list.atBottom
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16; bottomMargin: 12 }
        z: 10
        height: 30
        width: Math.max(30, jumpLabel.implicitWidth + 20)
        text: list.unseen > 0 ? S.newMessagesCount(list.unseen) : S.backToLatest
        ringRadius: 15
        background: Rectangle { radius: 15; color: Theme.background; border.width: 1; border.color: Theme.panelBorder }
        contentItem: Item {
            Label {
                id: jumpLabel
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: (list.unseen > 0 ? jump.text + " " : "") + "↓"
                color: list.unseen > 0 ? Theme.primary : Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
        }
        onClicked: list.jumpToBottom()
    }

    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice {
            roleValue: ChatMessageListModel.OwnMessage
            UserMessageItem {
                width: ListView.view.width
                avatarMarked: list.avatarMarked && index === list.avatarRow
                own: true
                onAvatarClicked: userId => list.showProfile(userId)
                onImageClicked: key => list.showImage(key)
                onResendClicked: key => list.chat.messages.resend(key)
                onCancelClicked: key => list.chat.messages.cancelSend(key)
                onCallClicked: video => CallScreenModel.callChat(list.chat.chatGroupId, video)
            }
        }
        DelegateChoice {
            roleValue: ChatMessageListModel.OtherMessage
            UserMessageItem {
                width: ListView.view.width
                avatarMarked: list.avatarMarked && index === list.avatarRow
                onAvatarClicked: userId => list.showProfile(userId)
                onImageClicked: key => list.showImage(key)
                onCallClicked: video => CallScreenModel.callChat(list.chat.chatGroupId, video)
            }
        }
        DelegateChoice {
            roleValue: ChatMessageListModel.Placeholder
            MessageItem {
                id: placeholder
                required property string placeholderText
                width: ListView.view.width
                Label {
                    objectName: "placeholderLine"
                    width: placeholder.width
                    textFormat: Text.PlainText
                    text: placeholder.placeholderText
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textSecondary
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
        DelegateChoice {
            roleValue: ChatMessageListModel.Receipt
            MessageItem {
                id: receipt
                required property string receiptText
                width: ListView.view.width
                RedEnvelopeReceiptLine { width: receipt.width; text: receipt.receiptText }
            }
        }
        DelegateChoice {
            roleValue: ChatMessageListModel.SystemLine
            MessageItem {
                id: system
                required property string text
                required property bool offersFriendApply
                width: ListView.view.width
                SystemLine {
                    width: system.width
                    text: system.text
                    offersFriendApply: system.offersFriendApply
                    onFriendApplyClicked: list.chat.sendFriendApply()
                }
            }
        }
    }
}

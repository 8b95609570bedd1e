// The open chat's messages, newest at the bottom: the list model is newest-first, so the view
// lays it out bottom-to-top and starts at the bottom. Coming within 20 of the top loads the
// next older page; the older rows are added above, and the offset is put back so that what is
// on screen stays where it was. Messages that do not fill the view cannot be scrolled, so then
// older pages are loaded until they do (or none is left). A click on the list takes the focus
// from the input box.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.Ui

ListView {
    id: list
    objectName: "messageList"
    required property ChatPageModel chat
    model: chat.messages
    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: 6
    activeFocusOnTab: false
    boundsBehavior: Flickable.StopAtBounds
    // Only what is near the screen is built; a long chat costs delegates for one screen.
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}
    header: Item { height: 10; width: 1 }
    footer: Item { height: 10; width: 1 }

    function releaseInputFocus() { list.forceActiveFocus() }

    function openImageViewer() {
        const c = Qt.createComponent("ImageViewer.qml")
        const viewer = c.createObject(Dialogs.host, { chat: list.chat })
        viewer.open()
    }

    // Checked once things have settled: while a page is being laid out the view passes through
    // positions (at the top, no height yet) that the user never saw.
    function loadOlderIfAtTop() {
        if (count === 0 || height <= 0)
            return
        const fits = contentHeight <= height
        if (!fits && contentY - originY > 20)
            return
        const offset = contentY
        chat.loadMore()
        if (!fits)
            contentY = offset
    }
    onContentYChanged: Qt.callLater(loadOlderIfAtTop)
    // The top moves as delegates of unknown height are laid out; reaching it counts as well.
    onOriginYChanged: Qt.callLater(loadOlderIfAtTop)
    onContentHeightChanged: Qt.callLater(loadOlderIfAtTop)
    onHeightChanged: Qt.callLater(loadOlderIfAtTop)

    TapHandler { onTapped: list.releaseInputFocus() }

    delegate: MessageItem {
        width: ListView.view.width
        onAvatarClicked: userId => {
            list.releaseInputFocus()
            list.chat.goFriendInfo(userId)
        }
        onImageClicked: key => {
            list.chat.enlargeImg(key)
            list.openImageViewer()
        }
        onFriendApplyClicked: list.chat.sendFriendApply()
    }
}

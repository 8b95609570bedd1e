// The open chat's messages, newest at the bottom: the list model is newest-first, so the view
// lays it out bottom-to-top and starts at the bottom. Coming within 20 of the top loads the
// next older page; the older rows are added above, and the offset is put back so that what is
// on screen stays where it was. A click on the list takes the focus from the input box.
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

    function loadOlderIfAtTop() {
        if (contentHeight <= height || contentY - originY > 20)
            return
        const offset = contentY
        chat.loadMore()
        contentY = offset
    }
    onContentYChanged: loadOlderIfAtTop()
    // The top moves as delegates of unknown height are laid out; reaching it counts as well.
    onOriginYChanged: loadOlderIfAtTop()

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

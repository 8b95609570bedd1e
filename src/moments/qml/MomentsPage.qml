// The moments page of the moments panel: the cover with the user's name and avatar, then one
// entry per moment of the feed. Opening it shows the cached feed at once and asks the server
// (initMomentList); pulling the list down past its top does the same; coming to its end asks
// for more, once, 500 ms after the last movement there. Only the entries near the screen are
// built, so a long feed costs what one screen shows. A press anywhere takes the keyboard focus
// from the field that holds it.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Moments
import Quorix.Ui

ListView {
    id: list
    objectName: "momentsList"
    clip: true
    model: MomentsPageModel.moments
    boundsBehavior: Flickable.DragOverBounds
    activeFocusOnTab: false
    reuseItems: true
    cacheBuffer: 400
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List
    Accessible.name: S.moments

    // Pulled this far past the top, letting go refreshes.
    readonly property real pullToRefresh: 60
    property bool pulledFar: false

    Component.onCompleted: MomentsPageModel.initMomentList()

    header: MomentsHeader { width: list.width }
    delegate: MomentEntry {
        width: ListView.view.width
        onPictureClicked: (pictures, index) => list.openViewer(pictures, index)
        onCommentRequested: (circleKey, commentId, commenter) => list.openCommentDialog(circleKey, commentId, commenter)
    }
    footer: MomentsFooter { width: list.width }

    Timer {
        id: loadMoreTimer
        objectName: "momentsLoadMoreTimer"
        interval: 500
        onTriggered: MomentsPageModel.requestMoreMoments()
    }
    onContentYChanged: {
        if (dragging && verticalOvershoot < -pullToRefresh)
            pulledFar = true
        if (count > 0 && atYEnd)
            loadMoreTimer.restart()
    }
    onDraggingChanged: {
        if (!dragging && pulledFar) {
            pulledFar = false
            MomentsPageModel.initMomentList()
        }
    }

    BusyIndicator {
        objectName: "momentsPullSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 28
        height: 28
        visible: list.verticalOvershoot < -8
        running: visible
    }

    TapHandler { onTapped: list.forceActiveFocus() }

    // Keyboard: Tab from an entry's last control goes to the next entry, which is scrolled into
    // view first (the list builds it if needed); Shift+Tab from the first goes back. False
    // when there is no such entry, so the focus leaves the list as usual.
    function focusEntry(index, first) {
        if (index < 0 || index >= count)
            return false
        positionViewAtIndex(index, ListView.Contain)
        const entry = itemAtIndex(index)
        if (!entry)
            return false
        entry.takeFocus(first)
        return true
    }
    // Keeps the control with the keyboard focus on screen.
    function reveal(control) {
        const top = control.mapToItem(contentItem, 0, 0).y
        if (top < contentY)
            contentY = top - 10
        else if (top + control.height > contentY + height)
            contentY = top + control.height - height + 10
    }

    Component { id: imageViewer; MomentImageViewer {} }
    Component { id: commentDialog; MomentCommentDialog {} }
    function openViewer(pictures, index) {
        const viewer = imageViewer.createObject(Dialogs.host, { pictures: pictures, index: index })
        Dialogs.returnFocus(viewer)
        viewer.open()
    }
    function openCommentDialog(circleKey, commentId, commenter) {
        MomentItemModel.cleanContent()
        const dialog = commentDialog.createObject(Dialogs.host, { circleKey: circleKey, commentId: commentId,
                                                                  answering: commentId !== 0 ? commenter : "" })
        Dialogs.returnFocus(dialog)
        dialog.open()
    }
}

// One moment of the feed: the author's avatar (opens the author's profile) beside a column of
// the name, the text, the picture grid, the likes line, the comments (a click answers one) and
// the bottom row with the time, the heart, the comment button and, on the user's own moments,
// the delete button (after a confirmation). A 1-pixel line separates entries.
//
// Keyboard: Tab goes through the entry's controls in that order and then on to the next
// entry, which the list scrolls into view; the control with the focus is kept on screen.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Moments
import Quorix.Ui

FocusScope {
    id: entry
    objectName: "momentEntry_" + circleKey
    required property int index
    required property string circleKey
    required property double circleId
    required property double userId
    required property string userName
    required property string userHeadImg
    required property string content
    required property var pictures
    required property var likers
    required property var comments
    required property string createTimeStr
    required property bool isPraise
    required property bool isOwn
    signal pictureClicked(var pictures, int index)
    // commenter: the name of the one answered ("" for a plain comment).
    signal commentRequested(string circleKey, double commentId, string commenter)
    height: Math.max(avatar.height, column.height) + 40 + divider.height
    Accessible.role: Accessible.ListItem
    Accessible.name: userName + " " + content

    // An entry waiting in the list's pool for reuse still names its old moment: hidden, it
    // takes no click and no keyboard focus.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true

    // The control with the keyboard focus, while it is in this entry. Only Tab scrolls to it:
    // focus that comes back when a dialog closes lands where the user already is, and must not
    // move the list.
    readonly property Item focusedControl: activeFocus ? Window.activeFocusItem : null
    onFocusedControlChanged: {
        if (focusedControl && ListView.view
                && (focusedControl.focusReason === Qt.TabFocusReason || focusedControl.focusReason === Qt.BacktabFocusReason))
            ListView.view.reveal(focusedControl)
    }

    // The entry's last control in Tab order: its last comment when it has comments (they are
    // drawn below the buttons), else its last button.
    function lastControl() {
        const line = comments.visible ? comments.lastLine() : null
        return line ? line : entry.isOwn ? deleteButton : commentButton
    }
    function takeFocus(first) {
        if (first)
            avatar.forceActiveFocus(Qt.TabFocusReason)
        else
            lastControl().forceActiveFocus(Qt.BacktabFocusReason)
    }
    Keys.onTabPressed: (event) => {
        if (Window.activeFocusItem === lastControl())
            tabOut(event, true)
        else
            event.accepted = false
    }
    function tabOut(event, forward) {
        const list = entry.ListView.view
        event.accepted = !!list && list.focusEntry(entry.index + (forward ? 1 : -1), forward)
    }

    PlainButton {
        id: avatar
        objectName: "momentAvatar"
        x: 15
        y: 20
        width: 40
        height: 40
        Accessible.name: entry.userName !== "" ? entry.userName + " " + S.avatar : S.avatar
        contentItem: Avatar {
            source: entry.userHeadImg
            name: entry.userName
            seed: String(entry.userId)
        }
        Keys.onBacktabPressed: (event) => entry.tabOut(event, false)
        onClicked: MomentItemModel.goFriendInfo(entry.userId)
    }

    Column {
        id: column
        x: avatar.x + avatar.width + 10
        y: 20
        width: entry.width - x - 15

        ElidedLabel {
            objectName: "momentUserName"
            width: Math.min(implicitWidth, column.width)
            text: entry.userName
            color: Theme.momentName
            font.pixelSize: Theme.fontMomentName
            font.bold: true
        }
        Label {
            objectName: "momentContent"
            width: column.width
            topPadding: 4
            bottomPadding: 10
            textFormat: Text.PlainText
            text: entry.content
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontNormal
        }
        MomentPictureGrid {
            pictures: entry.pictures
            onPictureClicked: (index) => entry.pictureClicked(entry.pictures, index)
        }
        Item { width: 1; height: 10 }
        Item {
            width: column.width
            height: Math.max(time.height, actions.height)
            Label {
                id: time
                objectName: "momentTime"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: entry.createTimeStr
                color: Theme.textSecondary
                font.pixelSize: Theme.fontMomentTime
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 15
                MomentActionButton {
                    objectName: "momentLikeButton"
                    iconName: "heart"
                    tint: entry.isPraise ? Theme.iconLiked : Theme.iconMomentAction
                    Accessible.name: entry.isPraise ? S.momentUnlike : S.momentLike
                    Accessible.checkable: true
                    Accessible.checked: entry.isPraise
                    onClicked: MomentItemModel.clickThumb(entry.circleKey)
                }
                MomentActionButton {
                    id: commentButton
                    objectName: "momentCommentButton"
                    iconName: "comment"
                    Accessible.name: S.momentComment
                    onClicked: entry.commentRequested(entry.circleKey, 0, "")
                }
                MomentActionButton {
                    id: deleteButton
                    objectName: "momentDeleteButton"
                    visible: entry.isOwn
                    iconName: "delete"
                    iconSize: 18
                    Accessible.name: S.delete_
                    onClicked: Dialogs.showConfirmDialog(S.momentDeleteTips,
                                                         () => MomentItemModel.deleteOwnMoment(entry.circleId))
                }
            }
        }
        // Below the time and the buttons, so a first like or comment leaves the buttons where
        // they were under the pointer.
        Item { width: 1; height: 8; visible: entry.likers.length > 0 || entry.comments.length > 0 }
        MomentLikesLine {
            width: column.width
            visible: entry.likers.length > 0
            likers: entry.likers
        }
        MomentComments {
            id: comments
            width: column.width
            visible: entry.comments.length > 0
            comments: entry.comments
            onCommentClicked: (commentId, commenter) => entry.commentRequested(entry.circleKey, commentId, commenter)
        }
    }

    Rectangle {
        id: divider
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.momentDivider
    }
}

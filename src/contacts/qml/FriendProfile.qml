// The friend profile (a column 400 wide), in the contacts pane or in a dialog over a chat: avatar,
// name and account number; for a friend the remark, the settings (remark, chat history, delete)
// and "发送消息"; for a user found by search the source and "添加到通讯录". Redrawn whenever the
// displayed contact changes.
import QtQuick
import QtQuick.Controls
import Quorix.Calls
import Quorix.Contacts
import Quorix.I18n
import Quorix.MainWindow
import Quorix.Ui

Column {
    id: profile
    objectName: "friendProfile"
    width: 400
    spacing: 16
    // The first control, for the dialog to give the focus to.
    readonly property Item firstControl: FriendInfoPageModel.isFriend ? (remarkAction.visible ? remarkAction : historyAction) : addButton

    Component {
        id: remarkInput
        TextField {
            objectName: "remarkField"
            focus: true
            placeholderText: S.pleaseSetRemark
            text: FriendSetPageModel.remark
            onTextEdited: FriendSetPageModel.remark = text
            Accessible.role: Accessible.EditableText
            Accessible.name: S.remark
            Component.onCompleted: forceActiveFocus()
        }
    }

    Row {
        spacing: 16
        Avatar {
            objectName: "profileAvatar"
            width: 80
            height: 80
            source: FriendInfoPageModel.avatar
            name: FriendInfoPageModel.displayName
            seed: String(FriendInfoPageModel.friendId)
            Accessible.role: Accessible.Graphic
            Accessible.name: S.avatar
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Label {
                objectName: "profileName"
                width: 300
                text: FriendInfoPageModel.userName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: Theme.fontProfileName
            }
            Label {
                objectName: "profileChatNumber"
                text: "ID: " + FriendInfoPageModel.chatNumber
                textFormat: Text.PlainText
                color: Theme.textSecondary
            }
        }
    }

    // A friend.
    Row {
        visible: FriendInfoPageModel.isFriend
        spacing: 12
        Label { text: S.remark; color: Theme.textSecondary; font.pixelSize: Theme.fontLarge }
        Label { objectName: "profileRemark"; text: FriendInfoPageModel.remarkText; textFormat: Text.PlainText; font.pixelSize: Theme.fontLarge }
    }
    Column {
        visible: FriendInfoPageModel.isFriend
        width: parent.width
        ProfileAction {
            id: remarkAction
            objectName: "setRemarkAction"
            width: parent.width
            visible: !FriendInfoPageModel.systemUser
            text: S.setRemark
            onClicked: {
                FriendSetPageModel.initRemark()
                Dialogs.showConfirmDialog("", () => FriendSetPageModel.setRemark(), S.remark, remarkInput)
            }
        }
        ProfileAction {
            id: historyAction
            objectName: "deleteHistoryAction"
            width: parent.width
            text: S.deleteChatHistory
            onClicked: Dialogs.showConfirmDialog(S.deleteMsg, () => FriendSetPageModel.deleteMsg())
        }
        ProfileAction {
            objectName: "deleteFriendAction"
            width: parent.width
            visible: !FriendInfoPageModel.systemUser
            danger: true
            arrow: false
            text: S.deleteFriend
            onClicked: Dialogs.showConfirmDialog(S.deleteFriendTips, () => {
                MainLayoutPageModel.updateSearchFriends(false)
                FriendSetPageModel.deleteFriend()
            })
        }
    }
    SubmitButton {
        objectName: "sendMessageButton"
        visible: FriendInfoPageModel.isFriend
        width: parent.width
        text: S.sendMsg
        busy: FriendInfoPageModel.busy
        onClicked: FriendInfoPageModel.goChat()
    }
    // Calls: the friend's one-to-one chat carries the call's line.
    Row {
        visible: FriendInfoPageModel.isFriend && !FriendInfoPageModel.systemUser
        width: parent.width
        spacing: 12
        SubmitButton {
            objectName: "profileVoiceCallButton"
            width: (parent.width - parent.spacing) / 2
            text: "语音通话"
            onClicked: CallScreenModel.callFriend(FriendInfoPageModel.mobile, false)
        }
        SubmitButton {
            objectName: "profileVideoCallButton"
            width: (parent.width - parent.spacing) / 2
            text: "视频通话"
            onClicked: CallScreenModel.callFriend(FriendInfoPageModel.mobile, true)
        }
    }

    // A user found by search.
    Row {
        visible: !FriendInfoPageModel.isFriend
        spacing: 12
        Label { text: S.source; color: Theme.textSecondary; font.pixelSize: Theme.fontLarge }
        Label { text: S.searchFromMobile; font.pixelSize: Theme.fontLarge }
    }
    SubmitButton {
        id: addButton
        objectName: "addToAddressBookButton"
        visible: !FriendInfoPageModel.isFriend
        width: parent.width
        text: S.addToAddressBook
        onClicked: FriendInfoPageModel.goApplyFriend()
    }
}

// The chat settings at the right of the chat (300 wide): the members of a group (or the other
// person of a one-to-one chat), a click on one opening that contact's profile; below them the
// settings of the open conversation. The owner's rows show only to the owner. The rows redraw
// whenever the open conversation changes.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

Rectangle {
    id: panel
    objectName: "chatSettingsPanel"
    color: Theme.sidePanelBackground
    readonly property bool isGroup: ChatPageModel.isGroup
    // Removed from the group or dismissed: only reading, clearing and deleting remain.
    readonly property bool closed: ChatPageModel.closedReason !== ""
    readonly property bool isOwner: ChatPageModel.isOwner && !closed

    Component { id: memberDialog; GroupMemberDialog {} }
    function openMemberDialog(mode) {
        OperateGroupMemberPageModel.getMemberList(mode)
        memberDialog.createObject(panel).open()
    }

    Component {
        id: nameInput
        TextField {
            objectName: "groupNameField"
            focus: true
            placeholderText: S.enterChatGroupName
            text: ChatSetPageModel.groupNameController
            onTextEdited: ChatSetPageModel.groupNameController = text
            Accessible.role: Accessible.EditableText
            Accessible.name: S.chatGroupName
            Component.onCompleted: forceActiveFocus()
        }
    }

    Flickable {
        id: scroller
        anchors { fill: parent; leftMargin: 1 }
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width
            spacing: 10

            // Members.
            Rectangle {
                objectName: "chatMemberSection"
                width: parent.width
                height: (panel.isGroup ? memberScroller.height : partner.height) + 30
                color: Theme.background

                Flickable {
                    id: memberScroller
                    objectName: "chatMemberView"
                    visible: panel.isGroup
                    x: 15; y: 15
                    width: parent.width - 30
                    height: Math.min(memberGrid.height, 400)
                    contentHeight: memberGrid.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Grid {
                        id: memberGrid
                        width: parent.width
                        columns: 5
                        rowSpacing: 15
                        Repeater {
                            model: panel.isGroup ? ChatPageModel.members : null
                            delegate: MemberTile {
                                required property var model
                                objectName: "memberTile_" + model.userId
                                width: memberGrid.width / 5
                                name: model.friendName !== "" ? model.friendName : model.userName
                                avatar: model.userAvatar
                                seed: String(model.userId)
                                onClicked: ChatSetPageModel.checkFriend(model.userId)
                            }
                        }
                        MemberOperateTile {
                            objectName: "addMemberTile"
                            visible: !panel.closed
                            width: memberGrid.width / 5
                            iconName: "plus"
                            text: S.addMembers
                            onClicked: panel.openMemberDialog("plus")
                        }
                        MemberOperateTile {
                            objectName: "removeMemberTile"
                            visible: panel.isOwner
                            width: memberGrid.width / 5
                            iconName: "minus"
                            text: S.removeMembers
                            onClicked: panel.openMemberDialog("delete")
                        }
                    }
                }
                MemberTile {
                    id: partner
                    objectName: "chatPartnerTile"
                    visible: !panel.isGroup
                    x: 15; y: 15
                    width: (parent.width - 30) / 5
                    name: ChatPageModel.groupName
                    avatar: ChatPageModel.groupAvatar
                    seed: ChatPageModel.chatGroupId
                    onClicked: ChatSetPageModel.checkPartner()
                }
            }

            // Settings.
            Column {
                width: parent.width
                ChatSetRow {
                    objectName: "groupNameRow"
                    visible: panel.isGroup && !panel.closed
                    text: S.chatGroupName
                    value: ChatPageModel.groupName
                    onClicked: {
                        if (ChatSetPageModel.mayModifyGroup()) {
                            ChatSetPageModel.beginRename()
                            Dialogs.showConfirmDialog("", () => ChatSetPageModel.updateGroupName(), S.chatGroupName, nameInput)
                        }
                    }
                }
                ChatSetRow {
                    objectName: "groupAvatarRow"
                    visible: panel.isGroup && !panel.closed
                    text: S.ChatGroupAvatar
                    hasPicture: true
                    picture: ChatPageModel.groupAvatar
                    pictureName: ChatPageModel.groupName
                    pictureSeed: ChatPageModel.chatGroupId
                    enabled: !ChatSetPageModel.avatarUpload.uploading
                    onClicked: ChatSetPageModel.selectSingleImage()
                }
                UploadProgress {
                    objectName: "groupAvatarUpload"
                    width: parent.width
                    upload: ChatSetPageModel.avatarUpload
                    onRetry: ChatSetPageModel.retryGroupAvatar()
                }
                ChatSwitchRow {
                    objectName: "disableSendRow"
                    visible: panel.isGroup && panel.isOwner
                    text: S.disableSendMsg
                    on: ChatPageModel.sendDisabled
                    onClicked: ChatSetPageModel.changeSendMsgState()
                }
                ChatSwitchRow {
                    objectName: "muteRow"
                    visible: !panel.closed
                    text: S.notDisturbMessages
                    on: ChatPageModel.isMuted
                    onClicked: ChatSetPageModel.changeMutedState()
                }
                ChatSwitchRow {
                    objectName: "pinRow"
                    visible: !panel.closed
                    text: S.chatOnTop
                    on: ChatPageModel.isPinned
                    onClicked: ChatSetPageModel.changePinnedState()
                }
                ChatSetRow {
                    objectName: "clearHistoryRow"
                    text: S.clearChatHistory
                    onClicked: Dialogs.showConfirmDialog(S.deleteMsg, () => ChatSetPageModel.clearMsg())
                }
                ChatSetRow {
                    objectName: "dismissGroupRow"
                    visible: panel.isGroup && panel.isOwner
                    text: S.dismissGroup
                    danger: true
                    onClicked: Dialogs.showConfirmDialog(S.disbandedTips, () => ChatSetPageModel.delChatGroup())
                }
                ChatSetRow {
                    objectName: "exitGroupRow"
                    visible: panel.isGroup && !panel.isOwner && !panel.closed
                    text: S.exitChatGroup
                    danger: true
                    onClicked: Dialogs.showConfirmDialog(S.exitChatGroupTips, () => ChatSetPageModel.quitChatGroup())
                }
                ChatSetRow {
                    objectName: "deleteClosedGroupRow"
                    visible: panel.closed
                    text: S.deleteClosedGroup
                    danger: true
                    onClicked: Dialogs.showConfirmDialog(S.deleteMsg, () => ChatSetPageModel.deleteClosedGroup())
                }
            }
        }
    }
    Rectangle { anchors { left: parent.left; top: parent.top; bottom: parent.bottom } width: 1; color: Theme.panelBorder }
}

// The member dialog of the open group, opened from the plus tile (friends who can join, with
// letters) or the owner's minus tile (members who can be removed). Rows are ticked with a click
// or with Space/Enter on the current row; "确定" asks first, then adds or removes the chosen
// users and reloads the list, the dialog staying open; "取消", the close button and Escape
// close it and empty the choice. Tab goes search → list → 确定 → 取消 → close.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "groupMemberDialog"
    title: OperateGroupMemberPageModel.adding ? S.addMembers : S.removeMembers
    showsTitle: false
    panelWidth: 420
    panelHeight: 560
    onClosed: {
        OperateGroupMemberPageModel.cancelOperate()
        OperateGroupMemberPageModel.updateSearchText("")
    }

    content: Component {
        Item {
            id: body
            readonly property bool adding: OperateGroupMemberPageModel.adding
            Item {
                id: header
                width: parent.width
                height: 28
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: body.adding ? S.addMembers : S.removeMembers
                    font.bold: true
                    font.pixelSize: Theme.fontLarge
                }
                DialogCloseButton { id: closeButton; anchors.right: parent.right; onClicked: dialog.close() }
            }
            SearchField {
                id: search
                objectName: "memberSearchField"
                anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: 8 }
                placeholderText: S.searchNumber
                text: OperateGroupMemberPageModel.searchText
                onEdited: text => OperateGroupMemberPageModel.updateSearchText(text)
                Keys.onDownPressed: list.forceActiveFocus()
            }
            ListView {
                id: list
                objectName: "memberPickList"
                anchors { left: parent.left; right: parent.right; top: search.bottom; bottom: buttons.top; topMargin: 8; bottomMargin: 8; rightMargin: letters.visible ? letters.width : 0 }
                clip: true
                model: OperateGroupMemberPageModel.entries
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: parent.adding ? S.addMembers : S.removeMembers
                ScrollBar.vertical: ScrollBar {}
                // The rows come after the list is made: the first is current when Tab arrives.
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                delegate: Column {
                    id: entry
                    required property int index
                    required property var userId
                    required property string displayName
                    required property string userName
                    required property string avatar
                    required property string chatNumber
                    required property string firstLetter
                    required property bool showLetterHeader
                    required property bool selected
                    width: list.width
                    Rectangle {
                        visible: entry.showLetterHeader
                        width: parent.width
                        height: visible ? 28 : 0
                        color: Theme.letterHeader
                        Label {
                            objectName: "memberLetterHeader"
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: entry.firstLetter
                            font.bold: true
                            font.pixelSize: Theme.fontLarge
                        }
                    }
                    PickRow {
                        objectName: "memberPickRow_" + entry.userId
                        width: parent.width
                        name: entry.displayName
                        avatar: entry.avatar
                        seed: String(entry.userId)
                        chatNumber: entry.chatNumber
                        ticked: entry.selected
                        current: list.activeFocus && list.currentIndex === entry.index
                        onClicked: {
                            list.currentIndex = entry.index
                            OperateGroupMemberPageModel.addMember(entry.userId, entry.userName)
                        }
                    }
                }
                function toggleCurrent() {
                    if (currentItem)
                        OperateGroupMemberPageModel.addMember(currentItem.userId, currentItem.userName)
                }
                Keys.onSpacePressed: toggleCurrent()
                Keys.onReturnPressed: toggleCurrent()
                Keys.onEnterPressed: toggleCurrent()
                // Through the model: rows far down are not built yet.
                function jumpTo(letter) {
                    const i = OperateGroupMemberPageModel.entries.indexOfLetter(letter)
                    if (i < 0)
                        return
                    currentIndex = i
                    positionViewAtIndex(i, ListView.Beginning)
                }
            }
            LetterBar {
                id: letters
                visible: parent.adding
                anchors { right: parent.right; top: list.top; bottom: list.bottom }
                letters: OperateGroupMemberPageModel.letterList
                onLetterChosen: (letter) => list.jumpTo(letter)
            }
            LetterHint { anchors.centerIn: list; letter: letters.hint }
            Label {
                objectName: "memberListEmpty"
                anchors.centerIn: list
                visible: list.count === 0 && !OperateGroupMemberPageModel.loading
                text: S.noData
                color: Theme.textSecondary
            }
            BusyIndicator { anchors.centerIn: list; running: OperateGroupMemberPageModel.loading; visible: running }
            Row {
                id: buttons
                anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                spacing: 20
                SubmitButton {
                    objectName: "memberSureButton"
                    width: 150
                    implicitHeight: 40
                    text: S.sure
                    onClicked: {
                        const question = OperateGroupMemberPageModel.confirmationText()
                        if (question !== "")
                            Dialogs.showConfirmDialog(question, () => OperateGroupMemberPageModel.operate())
                    }
                }
                SubmitButton {
                    objectName: "memberCancelButton"
                    width: 150
                    implicitHeight: 40
                    text: S.cancel
                    background: Rectangle { radius: 5; color: Theme.danger }
                    onClicked: dialog.close()
                }
            }
            Component.onCompleted: search.forceActiveFocus()
        }
    }
}

// The first step of creating a group: choose the friends. The search field (display names
// only), the directory's friends with their letter headers, a selection mark on each and the
// letter bar; "完成" goes on to the name and avatar (finished) — not with nobody chosen, which
// the dialog says. Tab goes close → search → list → "完成"; in the list the arrows move, Enter
// or Space toggles a friend and a letter key jumps to that letter.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "createGroupDialog"
    title: S.createGroupChat
    showsTitle: false
    signal finished()

    content: Component {
        Item {
            Item {
                id: header
                width: parent.width
                height: 24
                Label { anchors.verticalCenter: parent.verticalCenter; text: S.chooseFriends; font.bold: true; font.pixelSize: Theme.fontLarge }
                DialogCloseButton { anchors.right: parent.right; onClicked: dialog.close() }
            }
            SearchField {
                id: field
                objectName: "createGroupSearchField"
                anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: 8 }
                placeholderText: S.searchNumber
                text: CreateGroupPageModel.searchText
                onEdited: text => CreateGroupPageModel.updateSearchText(text)
                Keys.onDownPressed: friends.forceActiveFocus()
            }
            ListView {
                id: friends
                objectName: "createGroupFriends"
                anchors { left: parent.left; right: parent.right; top: field.bottom; bottom: footer.top; topMargin: 8; bottomMargin: 8; rightMargin: letters.width }
                clip: true
                model: CreateGroupPageModel.filtered
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: S.chooseFriends
                ScrollBar.vertical: ScrollBar {}
                section.property: "firstLetter"
                section.delegate: Rectangle {
                    required property string section
                    width: friends.width
                    height: 28
                    color: Theme.letterHeader
                    Label { x: 12; anchors.verticalCenter: parent.verticalCenter; text: parent.section; textFormat: Text.PlainText; font.bold: true; font.pixelSize: Theme.fontLarge }
                }
                delegate: PickRow {
                    id: row
                    required property int index
                    required property var model
                    readonly property var friendId: model.friendId
                    objectName: "chooseRow_" + friendId
                    width: friends.width
                    name: model.displayName
                    avatar: model.avatar
                    seed: String(model.friendId)
                    chatNumber: model.chatNumber
                    ticked: model.selected
                    current: friends.activeFocus && friends.currentIndex === row.index
                    onClicked: {
                        friends.currentIndex = index
                        CreateGroupPageModel.addChatGroupId(friendId)
                    }
                }
                function toggle() {
                    if (currentIndex >= 0 && currentIndex < count)
                        currentItem.clicked()
                }
                Keys.onReturnPressed: toggle()
                Keys.onEnterPressed: toggle()
                Keys.onSpacePressed: toggle()
                function jumpTo(letter) {
                    const i = CreateGroupPageModel.filtered.indexOfLetter(letter)
                    if (i >= 0) {
                        currentIndex = i
                        positionViewAtIndex(i, ListView.Beginning)
                    }
                }
                Keys.onPressed: (event) => {
                    const letter = event.text.toUpperCase()
                    if (letter.length === 1 && ((letter >= "A" && letter <= "Z") || letter === "#")) {
                        jumpTo(letter)
                        event.accepted = true
                    }
                }
            }
            LetterBar {
                id: letters
                anchors { right: parent.right; top: friends.top; bottom: friends.bottom }
                letters: ContactsPageModel.letterList
                onLetterChosen: (letter) => friends.jumpTo(letter)
            }
            LetterHint { anchors.centerIn: friends; letter: letters.hint }
            Label {
                anchors.centerIn: friends
                visible: friends.count === 0
                text: S.noFriend
                color: Theme.textSecondary
            }
            Column {
                id: footer
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                spacing: 6
                Label {
                    objectName: "createGroupProblem"
                    width: parent.width
                    visible: CreateGroupPageModel.problem !== ""
                    textFormat: Text.PlainText
                    text: CreateGroupPageModel.problem
                    color: Theme.danger
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                SubmitButton {
                    objectName: "finishButton"
                    width: parent.width
                    height: 40
                    text: S.finish
                    onClicked: {
                        if (CreateGroupPageModel.finish()) {
                            dialog.close()
                            dialog.finished()
                        }
                    }
                }
            }
            Component.onCompleted: field.forceActiveFocus()
        }
    }
}

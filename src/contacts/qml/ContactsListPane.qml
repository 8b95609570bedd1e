// The contacts list pane of the main window (300 wide): the search field and the "+" menu, the
// "新的朋友" entry with the request count, the "群聊" entry, and the directory with its letter
// headers and letter bar. Each time it opens, the directory and the requests are read again.
// Tab goes search → "+" → "新的朋友" → "群聊" → the directory, which is one stop: arrows move, Enter or
// Space opens the profile, a letter key jumps to that letter.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.MainWindow
import Quorix.Ui

Item {
    id: pane
    objectName: "contactsListPane"
    anchors.fill: parent

    Component.onCompleted: ContactsPageModel.openPane()

    Component {
        id: addMenu
        AddFriendMenu {
            onEntryChosen: (key) => {
                if (key === "searchFriend")
                    searchDialog.createObject(pane).open()
                else if (key === "createGroupChat")
                    createGroupDialog.createObject(pane).open()
            }
        }
    }
    Component { id: searchDialog; SearchFriendDialog {} }
    Component { id: newFriendsDialog; NewFriendsDialog {} }
    Component { id: groupListDialog; GroupListDialog {} }
    Component { id: createGroupDialog; CreateGroupDialog { onFinished: groupInfoDialog.createObject(pane).open() } }
    Component { id: groupInfoDialog; GroupInfoDialog {} }

    SearchField {
        id: search
        objectName: "contactsSearchField"
        anchors { left: parent.left; right: plus.left; top: parent.top; margins: 10; rightMargin: 6 }
        placeholderText: S.searchNumber
        text: ContactsPageModel.searchText
        onEdited: text => ContactsPageModel.updateSearchText(text)
    }
    PlainButton {
        id: plus
        objectName: "addMenuButton"
        anchors { right: parent.right; rightMargin: 10; verticalCenter: search.verticalCenter }
        width: 28
        height: 28
        text: S.addMenu
        ringRadius: 4
        contentItem: Item { Icon { anchors.centerIn: parent; name: "plus"; tint: Theme.iconAccent; size: 22 } }
        onClicked: addMenu.createObject(plus).open()
    }

    Column {
        id: entries
        anchors { left: parent.left; right: parent.right; top: search.bottom; topMargin: 8 }
        Label { x: 12; text: S.newFriend; color: Theme.textSecondary; font.pixelSize: Theme.fontSmall }
        ContactsEntryRow {
            objectName: "newFriendEntry"
            width: parent.width
            text: S.newFriend
            squareColor: Theme.newFriendEntry
            iconName: "useradd"
            badgeCount: HomePageModel.contactsBadge
            onClicked: newFriendsDialog.createObject(pane).open()
        }
        Label { x: 12; text: S.groupChat; color: Theme.textSecondary; font.pixelSize: Theme.fontSmall }
        ContactsEntryRow {
            objectName: "groupChatEntry"
            width: parent.width
            text: S.groupChat
            squareColor: Theme.groupChatEntry
            iconName: "group"
            onClicked: groupListDialog.createObject(pane).open()
        }
    }

    ListView {
        id: list
        objectName: "contactsDirectory"
        anchors { left: parent.left; right: parent.right; top: entries.bottom; bottom: parent.bottom; topMargin: 4; rightMargin: letters.width }
        clip: true
        model: ContactsPageModel.filtered
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: S.contacts
        ScrollBar.vertical: ScrollBar {}
        section.property: "firstLetter"
        section.delegate: Rectangle {
            required property string section
            width: list.width
            height: 28
            color: Theme.letterHeader
            Label {
                objectName: "letterHeader"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: parent.section
                font.bold: true
                font.pixelSize: Theme.fontLarge
            }
        }
        delegate: ContactRow {
            width: list.width
            onClicked: {
                list.currentIndex = index
                ContactsPageModel.checkFriendInfo(mobile)
            }
        }
        function jumpTo(letter) {
            const i = ContactsPageModel.filtered.indexOfLetter(letter)
            if (i >= 0) {
                list.currentIndex = i
                list.positionViewAtIndex(i, ListView.Beginning)
            }
        }
        Keys.onPressed: (event) => {
            const letter = event.text.toUpperCase()
            if (letter.length === 1 && ((letter >= "A" && letter <= "Z") || letter === "#")) {
                list.jumpTo(letter)
                event.accepted = true
            }
        }
    }

    LetterBar {
        id: letters
        anchors { right: parent.right; top: list.top; bottom: list.bottom }
        letters: ContactsPageModel.letterList
        onLetterChosen: (letter) => list.jumpTo(letter)
    }
    LetterHint { anchors.centerIn: list; letter: letters.hint }

    Label {
        objectName: "noFriendLabel"
        anchors.centerIn: list
        visible: list.count === 0
        text: S.noFriend
        color: Theme.textSecondary
        font.pixelSize: Theme.fontLarge
    }
}

// The user search dialog: the number field and "搜索" (a ring while a search runs). A user
// found is shown in the contacts pane and the dialog closes; otherwise it stays open with the
// reason in a toast. Enter in the field searches too. The field starts empty.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "searchFriendDialog"
    title: S.searchFriend
    height: 200

    Connections {
        target: SearchFriendPageModel
        function onUserOpened() { dialog.close() }
    }

    content: Component {
        Column {
            spacing: 12
            Item {
                width: parent.width
                height: 24
                DialogCloseButton { anchors.right: parent.right; onClicked: dialog.close() }
            }
            SearchField {
                id: field
                objectName: "searchNumberField"
                width: parent.width
                focus: true
                placeholderText: S.searchNumber
                text: SearchFriendPageModel.searchNumber
                onEdited: text => SearchFriendPageModel.searchNumber = text
                Keys.onReturnPressed: SearchFriendPageModel.search()
                Keys.onEnterPressed: SearchFriendPageModel.search()
            }
            SubmitButton {
                objectName: "searchButton"
                width: parent.width
                text: S.search
                busy: SearchFriendPageModel.submitBtnLoad
                onClicked: SearchFriendPageModel.search()
            }
            Component.onCompleted: {
                SearchFriendPageModel.startSearch()
                field.forceActiveFocus()
            }
        }
    }
}

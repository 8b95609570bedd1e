// The group list dialog of the contacts pane: the search field and the user's groups ("<name>
// 【群组】"); "暂无好友" when no conversation matches the search. A group chosen opens in the
// main window and the dialog closes. Tab goes close → search → list; in the list the arrows
// move and Enter or Space opens the group.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "groupListDialog"
    title: S.groupChat

    Component.onCompleted: GroupListPageModel.updateGroupList()
    Connections {
        target: GroupListPageModel
        function onGroupChatRequested() { dialog.close() }
    }

    content: Component {
        Item {
            Item {
                id: header
                width: parent.width
                height: 24
                DialogCloseButton { id: closeButton; anchors.right: parent.right; onClicked: dialog.close() }
            }
            SearchField {
                id: field
                objectName: "groupSearchField"
                anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: 8 }
                placeholderText: S.search
                text: GroupListPageModel.searchText
                onEdited: text => GroupListPageModel.updateSearchText(text)
                Keys.onDownPressed: groups.forceActiveFocus()
            }
            ListView {
                id: groups
                objectName: "groupList"
                anchors { left: parent.left; right: parent.right; top: field.bottom; bottom: parent.bottom; topMargin: 8 }
                clip: true
                model: GroupListPageModel.groupList
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: S.groupChat
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "groupRow_" + modelData.groupId
                    width: groups.width
                    height: 56
                    focusPolicy: Qt.NoFocus
                    highlighted: groups.activeFocus && groups.currentIndex === index
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.label
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    FocusRing { visible: row.highlighted; inside: true }
                    contentItem: Item {
                        Avatar {
                            id: picture
                            width: 40
                            height: 40
                            anchors.verticalCenter: parent.verticalCenter
                            source: row.modelData.groupAvatar
                            name: row.modelData.label
                            seed: row.modelData.groupId
                        }
                        Label {
                            objectName: "groupLabel"
                            anchors { left: picture.right; leftMargin: 10; right: parent.right; verticalCenter: parent.verticalCenter }
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.bold: true
                            font.pixelSize: Theme.fontLarge
                        }
                    }
                    onClicked: GroupListPageModel.goGroupChat(modelData.groupId)
                }
                Keys.onReturnPressed: open()
                Keys.onEnterPressed: open()
                Keys.onSpacePressed: open()
                function open() {
                    if (currentIndex >= 0 && currentIndex < count)
                        GroupListPageModel.goGroupChat(GroupListPageModel.groupList[currentIndex].groupId)
                }
            }
            Label {
                objectName: "noGroupLabel"
                anchors.centerIn: groups
                visible: GroupListPageModel.noConversation
                text: S.noFriend
                color: Theme.textSecondary
                font.pixelSize: Theme.fontLarge
            }
            Component.onCompleted: field.forceActiveFocus()
        }
    }
}

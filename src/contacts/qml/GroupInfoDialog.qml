// The second step of creating a group: the avatar (a click picks, checks and uploads it, the
// progress shown below) and the name, then "创建" (a ring while the group is being created).
// Why the group cannot be created shows above the button. The new group opens and the dialog
// closes once it is announced. Tab goes close → avatar → name → "创建"; Enter in the name
// creates too.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "groupInfoDialog"
    title: S.createGroupChat
    panelHeight: 560

    Connections {
        target: ImproveGroupInfoPageModel
        function onGroupCreated() { dialog.close() }
    }

    content: Component {
        Item {
            DialogCloseButton { id: closeButton; anchors.right: parent.right; onClicked: dialog.close() }
            Column {
                anchors { top: closeButton.bottom; topMargin: 50; horizontalCenter: parent.horizontalCenter }
                width: 300
                spacing: 0
                PlainButton {
                    id: picker
                    objectName: "groupAvatarPicker"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 100
                    height: 100
                    text: S.clickUploadAvatar
                    enabled: !ImproveGroupInfoPageModel.avatarUpload.uploading
                    ringRadius: 5
                    contentItem: Item {
                        // Before a picture is chosen: a camera on a light tile says what a
                        // click does.
                        Rectangle {
                            objectName: "groupAvatarPlaceholder"
                            anchors.fill: parent
                            visible: ImproveGroupInfoPageModel.groupAvatar === ""
                            radius: 5
                            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, picker.hovered ? 0.16 : 0.08)
                            border.width: 1
                            border.color: Theme.primary
                            Icon {
                                anchors.centerIn: parent
                                name: "camera"
                                tint: "green"
                                size: 40
                            }
                        }
                        NetworkImage {
                            objectName: "newGroupAvatar"
                            anchors.fill: parent
                            visible: ImproveGroupInfoPageModel.groupAvatar !== ""
                            source: ImproveGroupInfoPageModel.groupAvatar
                        }
                    }
                    onClicked: ImproveGroupInfoPageModel.selectSingleImage()
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 6
                    text: S.clickUploadAvatar
                    color: Theme.textSecondary
                }
                UploadProgress {
                    objectName: "newGroupAvatarUpload"
                    width: parent.width
                    upload: ImproveGroupInfoPageModel.avatarUpload
                    onRetry: ImproveGroupInfoPageModel.retryAvatar()
                }
                Item { width: 1; height: 50 }
                Row {
                    width: parent.width
                    spacing: 6
                    Label { id: star; text: "*"; color: Theme.danger; anchors.verticalCenter: parent.verticalCenter }
                    Label { id: nameLabel; text: S.groupName; anchors.verticalCenter: parent.verticalCenter }
                    TextField {
                        id: nameField
                        objectName: "groupNameInput"
                        width: parent.width - star.width - nameLabel.width - 2 * parent.spacing
                        text: ImproveGroupInfoPageModel.groupNameController
                        onTextEdited: ImproveGroupInfoPageModel.groupNameController = text
                        selectByMouse: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: S.groupName
                        Keys.onReturnPressed: ImproveGroupInfoPageModel.create()
                        Keys.onEnterPressed: ImproveGroupInfoPageModel.create()
                    }
                }
                Item { width: 1; height: 30 }
                Label {
                    objectName: "groupInfoProblem"
                    width: parent.width
                    height: 30
                    textFormat: Text.PlainText
                    text: ImproveGroupInfoPageModel.problem
                    color: Theme.danger
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Item { width: 1; height: 40 }
                SubmitButton {
                    objectName: "createGroupButton"
                    width: parent.width
                    text: S.create
                    busy: ImproveGroupInfoPageModel.isCreating
                    onClicked: ImproveGroupInfoPageModel.create()
                }
            }
            Component.onCompleted: nameField.forceActiveFocus()
        }
    }
}

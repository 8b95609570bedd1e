// The personal-information panel: avatar (click: choose and upload a picture, with its
// progress and a cancel button while it uploads), name (click: the change-name dialog),
// mobile number, and the sign-out button. The avatar row has the focus first.
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.Core
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "personalInfoPanel"

    content: Component {
        Item {
            Component { id: nameDialog; NameDialog {} }
            PanelCloseButton {
                id: closeButton
                objectName: "personalInfoClose"
                anchors { right: parent.right; top: parent.top }
                onClicked: panel.close()
            }
            Column {
                anchors { left: parent.left; right: parent.right; top: closeButton.bottom; topMargin: 4 }

                SettingsRow {
                    id: avatarRow
                    objectName: "avatarRow"
                    label: S.avatar
                    enabled: !PersonalInfoPageModel.uploading
                    trailing: Component {
                        NetworkImage {
                            objectName: "personalAvatar"
                            width: 40
                            height: 40
                            source: UserInfoModel.user.avatar
                            fallback: "qrc:/Quorix/Ui/assets/images/default_avatar.jpg"
                        }
                    }
                    onClicked: PersonalInfoPageModel.selectSingleImage()
                }
                Item {
                    objectName: "avatarUpload"
                    visible: PersonalInfoPageModel.uploading
                    width: parent.width
                    height: visible ? 40 : 0
                    ProgressBar {
                        objectName: "avatarUploadProgress"
                        anchors { left: parent.left; leftMargin: 10; right: cancelUpload.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        from: 0
                        to: 100
                        value: PersonalInfoPageModel.uploadPercent
                        Accessible.name: "正在上传头像"
                    }
                    Button {
                        id: cancelUpload
                        objectName: "cancelUploadButton"
                        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                        text: S.cancel
                        Accessible.name: "取消上传"
                        Accessible.role: Accessible.Button
                        Keys.onReturnPressed: cancelUpload.clicked()
                        Keys.onEnterPressed: cancelUpload.clicked()
                        onClicked: PersonalInfoPageModel.cancelUpload()
                    }
                }
                SettingsRow {
                    objectName: "nicknameRow"
                    label: S.nickname
                    value: UserInfoModel.user.userName
                    onClicked: {
                        PersonalInfoPageModel.initUserName()
                        nameDialog.createObject(panel.parent).open()
                    }
                }
                SettingsRow {
                    objectName: "mobileRow"
                    label: S.mobile
                    value: UserInfoModel.user.mobile
                    opens: false
                }
                Item { width: 1; height: 50 }
                SubmitButton {
                    objectName: "logoutButton"
                    width: parent.width
                    text: S.logOut
                    busy: ProfilePageModel.isLoggingOut
                    onClicked: ProfilePageModel.logout()
                }
            }
            Component.onCompleted: avatarRow.forceActiveFocus()
        }
    }
}

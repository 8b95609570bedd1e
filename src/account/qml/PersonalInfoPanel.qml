// The personal-information panel: avatar (click: choose and upload a picture, with its
// progress and a cancel button while it uploads, a retry after a failure), name (click: the change-name dialog),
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
    title: S.personalInfo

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
                        Avatar {
                            objectName: "personalAvatar"
                            width: 40
                            height: 40
                            source: UserInfoModel.user.avatar
                            name: UserInfoModel.user.userName
                            seed: UserInfoModel.user.idText
                        }
                    }
                    onClicked: PersonalInfoPageModel.selectSingleImage()
                }
                UploadProgress {
                    objectName: "avatarUpload"
                    width: parent.width
                    upload: PersonalInfoPageModel.avatarUpload
                    onRetry: PersonalInfoPageModel.retryAvatar()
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
                    onClicked: Dialogs.confirmSignOut(() => ProfilePageModel.logout())
                }
            }
            Component.onCompleted: avatarRow.forceActiveFocus()
        }
    }
}

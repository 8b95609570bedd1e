// The change-password panel, over the account-and-security panel: the account number, the
// old, new and confirmation fields (each followed by its eye in the Tab order), the
// rule, and "确定" (or Enter in a field). The old-password field has the focus first.
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "changePasswordPanel"
    title: S.changeLoginPWD

    content: Component {
        Item {
            PanelCloseButton {
                id: closeButton
                objectName: "changePasswordClose"
                anchors { right: parent.right; top: parent.top }
                onClicked: panel.close()
            }
            Column {
                anchors { left: parent.left; right: parent.right; top: closeButton.bottom; topMargin: 4 }
                Item {
                    width: parent.width
                    height: 56
                    Label { x: 10; width: 100; anchors.verticalCenter: parent.verticalCenter; text: "ID"; font.bold: true; font.pixelSize: Theme.fontNormal }
                    Label {
                        objectName: "chatNumberText"
                        x: 110
                        anchors.verticalCenter: parent.verticalCenter
                        text: UserInfoModel.user.chatNumber
                        textFormat: Text.PlainText
                        color: Theme.textReadOnly
                        font.pixelSize: Theme.fontNormal
                        Accessible.name: "ID " + text
                    }
                    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.paneBorder }
                }
                PasswordRow {
                    id: oldRow
                    objectName: "oldPassword"
                    label: S.oldPWD
                    hint: S.oldPWDTips
                    text: SetLoginPWDPageModel.oldPWDInput
                    obscure: SetLoginPWDPageModel.oldPWDObscure
                    onEdited: (t) => SetLoginPWDPageModel.oldPWDInput = t
                    onToggleRequested: SetLoginPWDPageModel.changeOldPWDObscure()
                    onAccepted: SetLoginPWDPageModel.submit()
                }
                PasswordRow {
                    objectName: "newPassword"
                    label: S.newPWD
                    hint: S.newPWDTips
                    text: SetLoginPWDPageModel.newPWDInput
                    obscure: SetLoginPWDPageModel.newPWDObscure
                    onEdited: (t) => SetLoginPWDPageModel.newPWDInput = t
                    onToggleRequested: SetLoginPWDPageModel.changeNewPWDObscure()
                    onAccepted: SetLoginPWDPageModel.submit()
                }
                PasswordRow {
                    objectName: "confirmPassword"
                    label: S.confirmPWD
                    hint: S.confirmPWDTips
                    text: SetLoginPWDPageModel.confirmPWDInput
                    obscure: SetLoginPWDPageModel.confirmPWDObscure
                    onEdited: (t) => SetLoginPWDPageModel.confirmPWDInput = t
                    onToggleRequested: SetLoginPWDPageModel.changeConfirmPWDObscure()
                    onAccepted: SetLoginPWDPageModel.submit()
                }
                Label {
                    width: parent.width - 20
                    x: 10
                    topPadding: 10
                    bottomPadding: 20
                    wrapMode: Text.Wrap
                    text: S.setPWDTips
                    color: Theme.textSecondary
                    font.pixelSize: Theme.fontSmall
                }
                SubmitButton {
                    objectName: "changePasswordButton"
                    width: parent.width
                    text: S.sure
                    busy: SetLoginPWDPageModel.isSubmitting
                    onClicked: SetLoginPWDPageModel.submit()
                }
            }
            Component.onCompleted: oldRow.field.forceActiveFocus()
        }
    }
}

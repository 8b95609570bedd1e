// The account-and-security panel: change the login password (a further panel over this one)
// and cancel the account (after a confirmation).
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "accountSecurityPanel"
    title: S.accountAndSecurity

    content: Component {
        Item {
            Component { id: passwordPanel; ChangePasswordPanel {} }
            PanelCloseButton {
                id: closeButton
                objectName: "accountSecurityClose"
                anchors { right: parent.right; top: parent.top }
                onClicked: panel.close()
            }
            Column {
                anchors { left: parent.left; right: parent.right; top: closeButton.bottom; topMargin: 4 }
                SettingsRow {
                    id: passwordRow
                    objectName: "changePasswordRow"
                    label: S.changeLoginPWD
                    onClicked: passwordPanel.createObject(panel.parent).open()
                }
                SettingsRow {
                    objectName: "cancelAccountRow"
                    label: S.cancelAccount
                    labelColor: Theme.danger
                    onClicked: Dialogs.showConfirmDialog(S.logOffTips, function() { AccountSetPageModel.cancelAccount() })
                }
            }
            Component.onCompleted: passwordRow.forceActiveFocus()
        }
    }
}

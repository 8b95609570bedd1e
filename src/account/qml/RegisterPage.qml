// The registration screen (route "/register"). Tab goes back button, window buttons, then the
// form from the nickname to the register button, and last the password's show/hide toggle;
// the nickname input has the focus first.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.Core
import Quorix.I18n
import Quorix.Account
import Quorix.Ui

PageFrame {
    id: page
    objectName: "registerPage"
    required property RegisterPageModel model
    readonly property real unit: Math.max(width, 1) / 390

    Component.onCompleted: nickname.field.focus = true

    ToolButton {
        id: backButton
        objectName: "backButton"
        text: "←"
        anchors.left: parent.left
        anchors.top: parent.top
        Accessible.name: "返回"
        Accessible.role: Accessible.Button
        KeyNavigation.backtab: password.toggle
        Keys.onReturnPressed: backButton.clicked()
        Keys.onEnterPressed: backButton.clicked()
        onClicked: Navigator.back()
    }
    WindowButtons { anchors.right: parent.right; anchors.top: parent.top }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 50
        anchors.leftMargin: 45 * page.unit
        anchors.rightMargin: 45 * page.unit
        spacing: 24 * page.unit

        LogoView { unit: page.unit * 0.8; Layout.alignment: Qt.AlignHCenter }
        LabeledInput {
            id: nickname
            objectName: "registerNickname"
            Layout.fillWidth: true
            label: S.nickname
            hint: S.yourNickname
            icon: "user"
            text: page.model.userName
            errorText: page.model.userNameError
            onTextChanged: page.model.userName = text
            onAccepted: page.model.registryFormValidate()
        }
        LabeledInput {
            objectName: "registerMobile"
            Layout.fillWidth: true
            label: S.mobile
            hint: S.yourMobile
            icon: "mobile"
            digitsOnly: true
            text: page.model.mobile
            errorText: page.model.mobileError
            onTextChanged: page.model.mobile = text
            onAccepted: page.model.registryFormValidate()
        }
        LabeledInput {
            id: password
            objectName: "registerPassword"
            Layout.fillWidth: true
            label: S.password
            hint: S.yourPassword
            icon: "lock"
            obscure: true
            text: page.model.password
            errorText: page.model.passwordError
            onTextChanged: page.model.password = text
            onAccepted: page.model.registryFormValidate()
            toggleNext: backButton
            togglePrevious: registerButton
        }
        LabeledInput {
            objectName: "registerCode"
            Layout.fillWidth: true
            label: S.validateCode
            hint: S.enterVerification
            icon: "mail"
            text: page.model.validateCode
            errorText: page.model.validateCodeError
            onTextChanged: page.model.validateCode = text
            onAccepted: page.model.registryFormValidate()
            trailing: Component { SendCodeControl { model: page.model } }
        }
        SubmitButton {
            id: registerButton
            objectName: "registerButton"
            Layout.fillWidth: true
            text: S.register_
            busy: page.model.submitBtnLoad
            KeyNavigation.tab: password.toggle
            onClicked: page.model.registryFormValidate()
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: S.registerTips
            color: Theme.muted
        }
    }
}

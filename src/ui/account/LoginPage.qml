// The sign-in screen (route "/login"). Validation runs only when the button is pressed.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.Core
import Quorix.I18n
import Quorix.Account
import Quorix.Ui

PageFrame {
    id: page
    objectName: "loginPage"
    required property LoginPageModel model
    readonly property real unit: Math.max(width, 1) / 390

    Component.onCompleted: WindowUtils.resize(480, 1000)

    WindowButtons { anchors.right: parent.right; anchors.top: parent.top }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 60
        anchors.leftMargin: 45 * page.unit
        anchors.rightMargin: 45 * page.unit
        spacing: 30 * page.unit

        LogoView { unit: page.unit; Layout.alignment: Qt.AlignHCenter }
        LabeledInput {
            objectName: "loginMobile"
            Layout.fillWidth: true
            label: S.mobile
            hint: S.yourMobile
            icon: "☎"
            digitsOnly: true
            errorText: page.model.mobileError
            onTextChanged: page.model.mobile = text
        }
        LabeledInput {
            objectName: "loginPassword"
            Layout.fillWidth: true
            label: S.password
            hint: S.yourPassword
            icon: "✱"
            obscure: true
            errorText: page.model.passwordError
            onTextChanged: page.model.password = text
        }
        SubmitButton {
            objectName: "loginButton"
            Layout.fillWidth: true
            text: S.login
            busy: page.model.submitBtnLoad
            onClicked: page.model.loginFormValidate()
        }
        Label {
            objectName: "goRegisterLink"
            Layout.alignment: Qt.AlignHCenter
            text: S.goRegister
            color: Theme.primary
            font.bold: true
            font.pixelSize: 16
            Accessible.role: Accessible.Link
            Accessible.name: S.goRegister
            TapHandler { onTapped: Navigator.push("/register") }
        }
    }
}

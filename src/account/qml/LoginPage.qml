// The sign-in screen (route "/login"). Validation runs only when the button is pressed or
// Enter is pressed in an input. Tab goes mobile, password, sign-in button, register link, the
// password's show/hide toggle, then the window buttons; the mobile input has the focus first.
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

    Component.onCompleted: {
        WindowUtils.resize(480, 1000)
        mobile.field.focus = true
    }

    WindowButtons {
        id: windowButtons
        anchors.right: parent.right
        anchors.top: parent.top
        previousTabItem: password.toggle
    }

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
            id: mobile
            objectName: "loginMobile"
            Layout.fillWidth: true
            label: S.mobile
            hint: S.yourMobile
            icon: "mobile"
            digitsOnly: true
            errorText: page.model.mobileError
            onTextChanged: page.model.mobile = text
            onAccepted: page.model.loginFormValidate()
        }
        LabeledInput {
            id: password
            objectName: "loginPassword"
            Layout.fillWidth: true
            label: S.password
            hint: S.yourPassword
            icon: "lock"
            obscure: true
            errorText: page.model.passwordError
            onTextChanged: page.model.password = text
            onAccepted: page.model.loginFormValidate()
            toggleNext: windowButtons.firstButton
            togglePrevious: registerLink
        }
        SubmitButton {
            objectName: "loginButton"
            Layout.fillWidth: true
            text: S.login
            busy: page.model.submitBtnLoad
            onClicked: page.model.loginFormValidate()
        }
        PlainButton {
            id: registerLink
            objectName: "goRegisterLink"
            Layout.alignment: Qt.AlignHCenter
            text: S.goRegister
            Accessible.role: Accessible.Link
            KeyNavigation.tab: password.toggle
            contentItem: Label {
                textFormat: Text.PlainText
                text: registerLink.text
                color: Theme.primary
                font.bold: true
                font.pixelSize: Theme.fontLarge
            }
            onClicked: Navigator.push("/register")
        }
    }
}

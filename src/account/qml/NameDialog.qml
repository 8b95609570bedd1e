// The change-name dialog: title "修改昵称", a field on the personal-information model's name
// input, "取消" and "确定" (or Enter in the field). The name is checked by the model.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.Account
import Quorix.I18n
import Quorix.Ui

Popup {
    id: root
    objectName: "nameDialog"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 20
    background: Rectangle { objectName: "nameDialogFrame"; color: Theme.background; radius: 5 }

    function confirm() {
        PersonalInfoPageModel.editUsername()
        root.close()
    }

    ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: S.editNickname
        Label { text: S.editNickname; font.pixelSize: Theme.fontLarge; font.bold: true; Layout.alignment: Qt.AlignHCenter }
        TextField {
            id: field
            objectName: "nameField"
            Layout.preferredWidth: 300
            text: PersonalInfoPageModel.nameInput
            placeholderText: S.enterNicknameTips
            focus: true
            Accessible.name: S.nickname
            Accessible.role: Accessible.EditableText
            onTextEdited: PersonalInfoPageModel.nameInput = text
            onAccepted: root.confirm()
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            DialogButton {
                id: cancel
                objectName: "nameCancel"
                text: S.cancel
                accent: Theme.danger
                Accessible.name: S.cancel
                onClicked: root.close()
            }
            DialogButton {
                id: ok
                objectName: "nameOk"
                text: S.sure
                filled: true
                Accessible.name: S.sure
                onClicked: root.confirm()
            }
        }
    }
    onOpened: field.forceActiveFocus()
    onClosed: destroy()
}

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
            Button {
                id: cancel
                objectName: "nameCancel"
                text: S.cancel
                palette.buttonText: Theme.danger
                Accessible.name: S.cancel
                Accessible.role: Accessible.Button
                Keys.onReturnPressed: cancel.clicked()
                Keys.onEnterPressed: cancel.clicked()
                onClicked: root.close()
            }
            Button {
                id: ok
                objectName: "nameOk"
                text: S.sure
                palette.buttonText: Theme.confirm
                Accessible.name: S.sure
                Accessible.role: Accessible.Button
                Keys.onReturnPressed: ok.clicked()
                Keys.onEnterPressed: ok.clicked()
                onClicked: root.confirm()
            }
        }
    }
    onOpened: field.forceActiveFocus()
    onClosed: destroy()
}

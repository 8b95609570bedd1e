// The send-request dialog: the greeting (three lines, preset to "我是" and the user's name), the
// remark for the new friend, and "发送" (a ring while it is sent). A sent request closes it.
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: dialog
    objectName: "applyFriendDialog"
    title: S.applyFriend
    height: 340

    Connections {
        target: ApplyFriendPageModel
        function onSent() { dialog.close() }
    }

    content: Component {
        Column {
            spacing: 10
            Item {
                width: parent.width
                height: 24
                DialogCloseButton { id: closeButton; anchors.right: parent.right; onClicked: dialog.close() }
            }
            Label { text: S.sendFriendRequest; color: Theme.textSecondary }
            TextArea {
                id: greeting
                objectName: "greetingField"
                width: parent.width
                height: 80
                focus: true
                wrapMode: TextEdit.Wrap
                text: ApplyFriendPageModel.description
                onTextChanged: ApplyFriendPageModel.description = text
                Accessible.role: Accessible.EditableText
                Accessible.name: S.sendFriendRequest
                // Tab leaves the greeting (a text area would take it as a character).
                Keys.onTabPressed: remark.forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: closeButton.forceActiveFocus(Qt.BacktabFocusReason)
                background: Rectangle { radius: 4; color: Theme.searchBackground }
            }
            Label { text: S.setRemark; color: Theme.textSecondary }
            TextField {
                id: remark
                objectName: "applyRemarkField"
                width: parent.width
                height: 36
                text: ApplyFriendPageModel.remark
                onTextEdited: ApplyFriendPageModel.remark = text
                Accessible.role: Accessible.EditableText
                Accessible.name: S.setRemark
                background: Rectangle { radius: 4; color: Theme.searchBackground }
                Keys.onReturnPressed: ApplyFriendPageModel.addFriend()
                Keys.onEnterPressed: ApplyFriendPageModel.addFriend()
            }
            SubmitButton {
                objectName: "sendApplyButton"
                width: parent.width
                text: S.send
                busy: ApplyFriendPageModel.submitBtnLoad
                onClicked: ApplyFriendPageModel.addFriend()
            }
            Component.onCompleted: greeting.forceActiveFocus()
        }
    }
}

// The comment dialog: title "评论动态" (or "回复 name" for an answer), a 2-to-5-line field bound to the shared comment input
// (emptied before the dialog opens), "取消" and "确定". Confirming sends the comment — or the
// answer to the comment that was clicked — without waiting and closes the dialog; with
// nothing but spaces typed there is nothing to send and "确定" stays disabled.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorix.I18n
import Quorix.Moments
import Quorix.Ui

Popup {
    id: root
    objectName: "momentCommentDialog"
    property string circleKey
    // The answered comment's id; 0: a plain comment.
    property double commentId: 0
    // The name of the one answered: the title says whom the answer goes to.
    property string answering
    readonly property bool sendable: MomentItemModel.content.trim() !== ""
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 20
    background: Rectangle { color: Theme.background; radius: 5 }
    onOpened: input.forceActiveFocus()
    onClosed: destroy()

    ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: S.momentCommentTitle
        Label {
            objectName: "momentCommentTitle"
            textFormat: Text.PlainText
            text: root.answering !== "" ? S.momentReply + " " + root.answering : S.momentCommentTitle
            font.pixelSize: Theme.fontLarge
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        ScrollView {
            Layout.preferredWidth: 300
            // From two lines up to five; beyond that the field scrolls.
            Layout.preferredHeight: Math.min(Math.max(input.implicitHeight, 2 * input.lineHeight + 16),
                                             5 * input.lineHeight + 16)
            TextArea {
                id: input
                objectName: "momentCommentInput"
                readonly property real lineHeight: fontMetrics.lineSpacing
                text: MomentItemModel.content
                onTextChanged: if (text !== MomentItemModel.content) MomentItemModel.content = text
                placeholderText: S.momentCommentHint
                wrapMode: TextEdit.Wrap
                color: Theme.textPrimary
                font.pixelSize: Theme.fontNormal
                Accessible.name: S.momentCommentTitle
                // Tab goes on to the buttons, as in every other field; a comment has no tabs.
                Keys.onTabPressed: event => cancel.forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: event => (ok.enabled ? ok : cancel).forceActiveFocus(Qt.BacktabFocusReason)
                background: Rectangle { color: Theme.momentBlock; radius: 5 }
                FontMetrics { id: fontMetrics; font: input.font }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            DialogButton {
                id: cancel
                objectName: "momentCommentCancel"
                text: S.cancel
                accent: Theme.danger
                Accessible.name: S.cancel
                onClicked: root.close()
            }
            DialogButton {
                id: ok
                objectName: "momentCommentOk"
                text: S.sure
                enabled: root.sendable
                filled: true
                Accessible.name: S.sure
                onClicked: {
                    MomentItemModel.handleComment(root.circleKey, root.commentId)
                    root.close()
                }
            }
        }
    }
}

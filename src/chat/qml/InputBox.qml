// The input box under the messages: the picture button, a text area exactly two lines high
// (it scrolls beyond that; Enter starts a new line, Ctrl+Enter sends) and the send button, in
// the primary colour while the user may send here and grey otherwise. The text is the chat
// model's inputText, so a successful send clears it. Tab goes from the text to the send
// button and on to the picture button, then to "重新发送" while messages of this chat failed
// to go out. Where only the group's owner may send, a line beside the picture button says so.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

Rectangle {
    id: box
    objectName: "inputBox"
    required property ChatPageModel chat
    // Ctrl+V of a picture (an image or picture files) instead of text.
    signal picturesPasted(var paths)
    color: Theme.background
    implicitHeight: picture.height + 6 + field.height + 16

    // Before the picture button above it, so that Tab reaches the text first.
    Item {
        id: field
        anchors { left: parent.left; right: parent.right; top: picture.bottom; topMargin: 6; leftMargin: 8; rightMargin: 8 }
        height: scroll.height
        ScrollView {
            id: scroll
            objectName: "messageInputScroll"
            anchors { left: parent.left; right: send.left; rightMargin: 10 }
            height: Math.ceil(metrics.lineSpacing * 2) + input.topPadding + input.bottomPadding
            TextArea {
                id: input
                objectName: "messageInput"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: Theme.fontNormal
                topPadding: 4
                bottomPadding: 4
                leftPadding: 4
                selectByMouse: true
                background: Rectangle { color: Theme.background }
                Accessible.role: Accessible.EditableText
                Accessible.name: S.sendMsg
                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Paste)) {
                        const paths = box.chat.picturesOnClipboard()
                        if (paths.length > 0) {
                            box.picturesPasted(paths)
                            event.accepted = true
                        }
                    } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ControlModifier)) {
                        box.chat.sendTextMsg()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Tab && event.modifiers === Qt.NoModifier) {
                        // Tab leaves the text instead of writing a tab into it.
                        send.forceActiveFocus(Qt.TabFocusReason)
                        event.accepted = true
                    }
                }
                Component.onCompleted: text = box.chat.inputText
                onTextChanged: if (box.chat.inputText !== text) box.chat.inputText = text
                Connections {
                    target: box.chat
                    function onInputTextChanged() {
                        if (input.text !== box.chat.inputText)
                            input.text = box.chat.inputText
                    }
                }
            }
        }
        FontMetrics { id: metrics; font: input.font }
        PlainButton {
            id: send
            objectName: "sendButton"
            // The button's fill.
            readonly property color color: box.chat.sendAllowed ? Theme.primary : Theme.sendDisabled
            anchors { right: parent.right; bottom: parent.bottom }
            width: 72
            height: 32
            text: S.send
            ringRadius: 5
            background: Rectangle { radius: 5; color: send.color }
            contentItem: Item {
                Label {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: send.text
                    color: Theme.textOnPrimary
                    font.pixelSize: Theme.fontNormal
                }
            }
            Accessible.description: box.chat.restrictedToOwner ? S.onlyOwnerCanSend : ""
            onClicked: box.chat.sendTextMsg()
        }
    }
    PlainButton {
        id: picture
        objectName: "selectImageButton"
        x: 8
        y: 8
        width: 24
        height: 24
        Accessible.name: S.image
        contentItem: ChatIcon { kind: "image"; size: 24; color: Theme.pictureButton }
        onClicked: box.chat.selectSingleImage()
    }
    Label {
        id: restrictedHint
        objectName: "sendRestrictedHint"
        anchors { left: picture.right; leftMargin: 10; verticalCenter: picture.verticalCenter }
        visible: box.chat.restrictedToOwner
        text: S.onlyOwnerCanSend
        color: Theme.textSecondary
        font.pixelSize: Theme.fontSmall
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Row {
        objectName: "failedMessagesBar"
        visible: box.chat.messages.failedCount > 0
        anchors { left: restrictedHint.visible ? restrictedHint.right : picture.right; leftMargin: 16; verticalCenter: picture.verticalCenter }
        spacing: 8
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: S.failedMessagesCount(box.chat.messages.failedCount)
            textFormat: Text.PlainText
            color: Theme.error
            font.pixelSize: Theme.fontSmall
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        PlainButton {
            objectName: "resendFailedButton"
            anchors.verticalCenter: parent.verticalCenter
            text: S.resendMsg
            ringRadius: 4
            contentItem: Label {
                text: "↻ " + S.resendMsg
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: Theme.fontSmall
            }
            onClicked: box.chat.messages.resendFailed()
        }
    }
}

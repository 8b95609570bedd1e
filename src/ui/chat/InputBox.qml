// The input box under the messages: the picture button, a text area exactly two lines high
// (it scrolls beyond that; Enter starts a new line and never sends) and the send button, in
// the primary colour while the user may send here and grey otherwise. The text is the chat
// model's inputText, so a successful send clears it.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

Rectangle {
    id: box
    objectName: "inputBox"
    required property ChatPageModel chat
    color: "white"
    implicitHeight: column.implicitHeight + 16

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 6
        ChatIcon {
            objectName: "selectImageButton"
            kind: "image"
            size: 24
            color: "#555555"
            Accessible.role: Accessible.Button
            Accessible.name: S.image
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: box.chat.selectSingleImage()
            }
        }
        Item {
            width: column.width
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
                    font.pixelSize: 14
                    topPadding: 4
                    bottomPadding: 4
                    leftPadding: 4
                    selectByMouse: true
                    background: Rectangle { color: "white" }
                    Accessible.role: Accessible.EditableText
                    Accessible.name: S.sendMsg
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
            Rectangle {
                id: send
                objectName: "sendButton"
                anchors { right: parent.right; bottom: parent.bottom }
                width: 72
                height: 32
                radius: 5
                color: box.chat.sendAllowed ? Theme.primary : "#BBBBBB"
                Accessible.role: Accessible.Button
                Accessible.name: S.send
                Label {
                    anchors.centerIn: parent
                    text: S.send
                    color: "white"
                    font.pixelSize: 14
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: box.chat.sendTextMsg()
                }
            }
        }
    }
}

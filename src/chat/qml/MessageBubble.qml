// The content of a user message, at most 250 wide: text (also the call lines) in a rounded
// box — the primary colour for the user's own, grey for others' — or a picture that opens
// the image viewer. Other bodies draw nothing.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.I18n
import Quorix.Ui

Item {
    id: bubble
    objectName: "messageBubble"
    property bool own: false
    property int body: ChatMessageListModel.Text
    property string text
    property string fullPath
    signal imageClicked()
    readonly property bool isText: body === ChatMessageListModel.Text
    readonly property bool isImage: body === ChatMessageListModel.Image
    implicitWidth: isText ? textBox.width : isImage ? picture.width : 0
    implicitHeight: isText ? textBox.height : isImage ? picture.height : 0
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: textBox
        objectName: "textBubble"
        visible: bubble.isText
        width: visible ? label.width + 20 : 0
        height: visible ? label.height + 20 : 0
        radius: 5
        color: bubble.own ? Theme.primary : Theme.bubbleOthers
        Label {
            id: label
            objectName: "bubbleText"
            x: 10
            y: 10
            width: Math.min(implicitWidth, 230)
            text: bubble.isText ? bubble.text : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.pixelSize: Theme.fontNormal
        }
    }
    PlainButton {
        id: picture
        objectName: "imageBubble"
        visible: bubble.isImage
        width: visible ? 160 : 0
        height: visible ? 160 : 0
        Accessible.name: S.image
        contentItem: NetworkImage {
            objectName: "imageBubbleArea"
            source: picture.visible ? bubble.fullPath : ""
        }
        onClicked: bubble.imageClicked()
    }
}

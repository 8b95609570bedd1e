// The content of a user message, at most 250 wide: text in a rounded box — the primary colour
// for the user's own, grey for others' — a picture that opens the image viewer, or a call line
// (the call's icon and its outcome) in the same box, whose click calls back. Other bodies draw
// nothing.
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
    property string callText
    property bool callVideo: false
    property bool callOutgoing: false
    signal imageClicked()
    signal callClicked()
    readonly property bool isText: body === ChatMessageListModel.Text
    readonly property bool isImage: body === ChatMessageListModel.Image
    readonly property bool isCall: body === ChatMessageListModel.Call
    implicitWidth: isText ? textBox.width : isImage ? picture.width : isCall ? callLine.width : 0
    implicitHeight: isText ? textBox.height : isImage ? picture.height : isCall ? callLine.height : 0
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
    PlainButton {
        id: callLine
        objectName: "callLine"
        visible: bubble.isCall
        padding: 10
        width: visible ? implicitWidth : 0
        height: visible ? implicitHeight : 0
        ringRadius: 5
        text: (bubble.callVideo ? "视频通话" : "语音通话") + "，" + (bubble.callOutgoing ? "呼出" : "呼入") + "，" + bubble.callText
        Accessible.description: "再次呼叫"
        onClicked: bubble.callClicked()
        background: Rectangle { radius: 5; color: bubble.own ? Theme.primary : Theme.bubbleOthers }
        contentItem: Row {
            spacing: 6
            layoutDirection: bubble.own ? Qt.RightToLeft : Qt.LeftToRight
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: bubble.callVideo ? "video" : "phone"
                tint: Theme.iconCallLine
                size: 18
            }
            Label {
                objectName: "callLineText"
                anchors.verticalCenter: parent.verticalCenter
                text: bubble.callText
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.pixelSize: Theme.fontNormal
            }
        }
    }
}

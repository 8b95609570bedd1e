// The bar above a chat (and above the notice list, without the buttons): the title, in a
// one-to-one chat the voice and video call buttons, the magnifier that opens the search in the
// chat, and the three-dot button that opens and closes the chat settings.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Item {
    id: bar
    objectName: "chatTitleBar"
    property string title
    property bool showMore: true
    property bool showCall: false
    signal moreClicked()
    signal searchClicked()
    signal voiceCallClicked()
    signal videoCallClicked()
    implicitHeight: 50

    Label {
        objectName: "chatTitleText"
        anchors { left: parent.left; leftMargin: 16; right: voiceButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.bold: true
        font.pixelSize: Theme.fontLarge
    }
    PlainButton {
        id: voiceButton
        objectName: "voiceCallButton"
        visible: bar.showCall
        width: visible ? 32 : 0
        height: 32
        anchors { right: videoButton.left; rightMargin: visible ? 4 : 0; verticalCenter: parent.verticalCenter }
        text: "语音通话"
        ToolTip.visible: hovered
        ToolTip.text: "语音通话"
        contentItem: Item {
            Icon { anchors.centerIn: parent; name: "phone"; tint: Theme.iconSearch; size: 18 }
        }
        onClicked: bar.voiceCallClicked()
    }
    PlainButton {
        id: videoButton
        objectName: "videoCallButton"
        visible: bar.showCall
        width: visible ? 32 : 0
        height: 32
        anchors { right: searchButton.left; rightMargin: visible ? 4 : 0; verticalCenter: parent.verticalCenter }
        text: "视频通话"
        ToolTip.visible: hovered
        ToolTip.text: "视频通话"
        contentItem: Item {
            Icon { anchors.centerIn: parent; name: "video"; tint: Theme.iconSearch; size: 18 }
        }
        onClicked: bar.videoCallClicked()
    }
    PlainButton {
        id: searchButton
        objectName: "chatSearchButton"
        visible: bar.showMore
        width: 32
        height: 32
        anchors { right: more.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        Accessible.name: S.chatSearch
        ToolTip.visible: hovered
        ToolTip.text: S.chatSearch
        contentItem: Item {
            Icon { anchors.centerIn: parent; name: "search"; tint: Theme.iconSearch; size: 16 }
        }
        onClicked: bar.searchClicked()
    }
    PlainButton {
        id: more
        objectName: "chatMoreButton"
        visible: bar.showMore
        width: 32
        height: 32
        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        text: "\u2022\u2022\u2022"
        Accessible.name: "更多"
        contentItem: Label {
            textFormat: Text.PlainText
            text: more.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Theme.fontLarge
        }
        onClicked: bar.moreClicked()
    }
    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.divider }
}

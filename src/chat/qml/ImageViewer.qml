// The chat's pictures over the whole window on black, oldest first, opening at the model's
// imgIndex. The arrows step imgIndex (and the page follows); swiping pages leaves imgIndex
// alone. A click anywhere but on the arrows — the picture included — or outside closes it, and
// so does Escape; Tab reaches the arrows.
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.Ui

Popup {
    id: viewer
    objectName: "imageViewer"
    required property ChatPageModel chat
    x: 20
    y: 20
    width: parent ? parent.width - 40 : 0
    height: parent ? parent.height - 40 : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle { color: Theme.viewerBackground }
    onClosed: destroy()

    contentItem: Item {
        objectName: "imageViewerContent"
        SwipeView {
            id: pages
            objectName: "imageViewerPages"
            anchors.fill: parent
            clip: true
            currentIndex: Math.max(0, viewer.chat.images.index)
            Repeater {
                model: viewer.chat.images.paths
                delegate: Item {
                    id: page
                    required property string modelData
                    required property int index
                    // Pages next to the shown one only, so a chat with many pictures stays light.
                    readonly property bool near: Math.abs(index - pages.currentIndex) <= 1
                    NetworkImage {
                        objectName: "imageViewerPicture"
                        anchors.fill: parent
                        source: page.near ? page.modelData : ""
                        fillMode: Image.PreserveAspectFit
                        decodeAtShownSize: false
                    }
                    TapHandler { onTapped: viewer.close() }
                }
            }
        }
        // Swipes keep imgIndex; an arrow sets it, and the page follows.
        Connections {
            target: viewer.chat.images
            function onIndexChanged() { pages.currentIndex = Math.max(0, viewer.chat.images.index) }
        }
        ViewerArrow {
            objectName: "imageViewerPrevious"
            Accessible.name: "上一张"
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            onClicked: viewer.chat.images.updateImgIndex(viewer.chat.images.index - 1)
        }
        ViewerArrow {
            objectName: "imageViewerNext"
            Accessible.name: "下一张"
            anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            forward: true
            onClicked: viewer.chat.images.updateImgIndex(viewer.chat.images.index + 1)
        }
    }
}

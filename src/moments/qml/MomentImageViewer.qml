// The pictures of one moment over the whole window on black, opening at the clicked picture.
// It keeps its own index: the right arrow moves to the next picture while there is one, the
// left arrow to the previous; swiping pages moves the index along. A click anywhere but on the
// arrows, a click outside, or Escape closes it. It holds its own copy of the addresses, so a
// moment deleted meanwhile takes nothing away from under it.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Popup {
    id: viewer
    objectName: "momentImageViewer"
    property var pictures: []
    property int index: 0
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle { color: Theme.viewerBackground }
    onClosed: destroy()
    // Set when the viewer shows: until then the pages being added move no index.
    property bool ready: false
    onAboutToShow: {
        pages.currentIndex = viewer.index
        ready = true
    }
    onIndexChanged: if (ready && pages.currentIndex !== index) pages.currentIndex = index

    function step(by) {
        const next = viewer.index + by
        if (next >= 0 && next < viewer.pictures.length)
            viewer.index = next
    }

    contentItem: Item {
        objectName: "momentImageViewerContent"
        Accessible.role: Accessible.Dialog
        Accessible.name: S.momentPictureViewer
        Keys.onLeftPressed: viewer.step(-1)
        Keys.onRightPressed: viewer.step(1)
        SwipeView {
            id: pages
            objectName: "momentImageViewerPages"
            anchors.fill: parent
            clip: true
            onCurrentIndexChanged: if (viewer.ready) viewer.index = currentIndex
            Repeater {
                model: viewer.pictures
                delegate: Item {
                    id: page
                    required property string modelData
                    required property int index
                    // Pages next to the shown one only.
                    readonly property bool near: Math.abs(index - pages.currentIndex) <= 1
                    NetworkImage {
                        objectName: "momentImageViewerPicture"
                        anchors.fill: parent
                        source: page.near ? page.modelData : ""
                        fillMode: Image.PreserveAspectFit
                        decodeAtShownSize: false
                    }
                    TapHandler { onTapped: viewer.close() }
                }
            }
        }
        ViewerArrow {
            objectName: "momentImageViewerPrevious"
            Accessible.name: S.momentPrevious
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            onClicked: viewer.step(-1)
        }
        ViewerArrow {
            objectName: "momentImageViewerNext"
            Accessible.name: S.momentNext
            anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            forward: true
            onClicked: viewer.step(1)
        }
    }
}

// A picture from the network, cropped to fill its box (or fitted, for the image viewer): a
// small spinner while it loads, an error mark when it fails, and `fallback` (a bundled
// picture) when there is no address. Pictures go through the engine's picture cache, so a
// list scrolled back does not fetch them again; they are decoded at the size shown.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Item {
    id: root
    property string source
    property string fallback
    property int fillMode: Image.PreserveAspectCrop
    // Off for the image viewer, which shows the picture as large as the window allows.
    property bool decodeAtShownSize: true
    readonly property int status: picture.status
    // The loading spinner, for a screen that colours it.
    property alias spinner: spinner
    clip: true

    // Marks the picture's box while there is no picture in it.
    Rectangle {
        anchors.fill: parent
        visible: picture.status !== Image.Ready
        color: Theme.pictureBackground
    }
    Image {
        id: picture
        objectName: "networkImagePicture"
        anchors.fill: parent
        source: root.source !== "" ? root.source : root.fallback
        fillMode: root.fillMode
        asynchronous: true
        cache: true
        sourceSize: root.decodeAtShownSize ? Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
                                           : undefined
    }
    BusyIndicator {
        id: spinner
        objectName: "networkImageSpinner"
        anchors.centerIn: parent
        width: Math.min(24, root.width)
        height: width
        visible: picture.status === Image.Loading
        running: visible
    }
    Label {
        objectName: "networkImageError"
        anchors.centerIn: parent
        visible: picture.status === Image.Error
        text: "\u26A0\uFE0E"
        color: Theme.muted
        font.pixelSize: Theme.errorMarkPixelSize(root.height)
    }
}

// The pictures of a moment: three columns of 50 × 50 cells, 8 pixels apart, each cropped to
// fill and decoded at that size, with a green spinner while loading and an error mark when it
// fails. A click (or Space) opens the picture viewer at that picture.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Grid {
    id: grid
    objectName: "momentPictureGrid"
    property var pictures: []
    signal pictureClicked(int index)
    width: 200
    columns: 3
    spacing: 8

    Repeater {
        model: grid.pictures
        delegate: PlainButton {
            id: cell
            required property string modelData
            required property int index
            objectName: "momentPicture_" + index
            width: 50
            height: 50
            Accessible.name: S.momentPicture + " " + (index + 1)
            contentItem: NetworkImage {
                source: cell.modelData
                spinner.palette.dark: Theme.primary
            }
            onClicked: grid.pictureClicked(index)
        }
    }
}

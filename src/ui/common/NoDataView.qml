// The placeholder of an empty list.
import QtQuick
import QtQuick.Controls
import Quorix.I18n

Column {
    objectName: "noDataView"
    spacing: 8
    Label { text: "☐"; font.pixelSize: 120; color: "black"; anchors.horizontalCenter: parent.horizontalCenter }
    Label { text: S.noData; font.pixelSize: 16; color: "black"; anchors.horizontalCenter: parent.horizontalCenter }
}

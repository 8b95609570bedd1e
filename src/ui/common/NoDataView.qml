// The placeholder of an empty list.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Column {
    objectName: "noDataView"
    spacing: 8
    Icon { name: "inbox"; tint: Theme.iconPlaceholder; size: 120; anchors.horizontalCenter: parent.horizontalCenter }
    Label { text: S.noData; font.pixelSize: Theme.fontLarge; color: Theme.textPrimary; anchors.horizontalCenter: parent.horizontalCenter }
}

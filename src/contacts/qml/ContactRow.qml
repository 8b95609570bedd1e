// One friend of the directory: avatar, display name, last time online. Light grey while its
// profile is shown. The list, not the row, is the Tab stop: arrows move between rows, Enter or
// Space opens the profile, as a click does.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.I18n
import Quorix.MainWindow
import Quorix.Ui

ItemDelegate {
    id: row
    objectName: "contactRow_" + mobile
    required property int index
    required property string mobile
    required property var friendId
    required property string displayName
    required property string avatar
    required property string updateTime
    readonly property bool selected: mobile === MainLayoutPageModel.currentFriendMobile
    implicitHeight: 60
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { visible: row.activeFocus; inside: true }
    background: Rectangle { color: row.selected ? Theme.contactSelected : Theme.background }

    contentItem: Item {
        Avatar {
            id: picture
            x: 12
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: row.avatar
            name: row.displayName
            seed: String(row.friendId)
        }
        Column {
            anchors { left: picture.right; leftMargin: 10; right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            spacing: 2
            ElidedLabel {
                objectName: "contactName"
                width: parent.width
                text: row.displayName
                font.bold: true
                font.pixelSize: Theme.fontContactName
            }
            // The time as the lists say it ("昨天 22:25"): the server's full "yyyy-MM-dd HH:mm:ss"
            // does not fit beside the label in the pane's width.
            ElidedLabel {
                objectName: "contactLastOnline"
                readonly property double ms: TimeFormat.toTimestampMs(row.updateTime)
                width: parent.width
                text: S.lastOnlineTime + ": " + (ms > 0 ? TimeFormat.formatRelativeTime(ms) : row.updateTime)
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}

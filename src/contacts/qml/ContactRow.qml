// One friend of the directory: avatar, display name, last time online. Light grey while its
// profile is shown. The list, not the row, is the Tab stop: arrows move between rows, Enter or
// Space opens the profile, as a click does.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.MainWindow
import Quorix.Ui

ItemDelegate {
    id: row
    objectName: "contactRow_" + mobile
    required property int index
    required property string mobile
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
        NetworkImage {
            id: picture
            x: 12
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: row.avatar
            fallback: "qrc:/Quorix/Ui/assets/images/default_avatar.jpg"
        }
        Column {
            anchors { left: picture.right; leftMargin: 10; right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            spacing: 2
            Label {
                objectName: "contactName"
                width: parent.width
                text: row.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: true
                font.pixelSize: Theme.fontContactName
            }
            Label {
                width: parent.width
                text: S.lastOnlineTime + ": " + row.updateTime
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}

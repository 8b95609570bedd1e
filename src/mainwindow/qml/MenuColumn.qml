// The menu column on the left of the main window: the user's avatar, messages, contacts,
// moments, and the gear that opens the settings pop-up.
import QtQuick
import Quorix.Core
import Quorix.Account
import Quorix.Chat
import Quorix.I18n
import Quorix.MainWindow
import Quorix.Ui

Rectangle {
    id: column
    objectName: "menuColumn"
    width: 70
    color: Theme.menuBackground
    signal momentsRequested()
    signal settingsRequested(Item anchor)

    Column {
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 25

        Avatar {
            objectName: "menuAvatar"
            width: 45
            height: 45
            anchors.horizontalCenter: parent.horizontalCenter
            source: UserInfoModel.user.avatar
            name: UserInfoModel.user.userName
            seed: UserInfoModel.user.idText
            Accessible.role: Accessible.Graphic
            Accessible.name: S.avatar
        }
        MenuButton {
            objectName: "messagesButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "chat"
            selected: MainLayoutPageModel.messagesMenu
            badgeCount: HomePageModel.messageBadge
            accessibleName: S.msg
            onClicked: MainLayoutPageModel.selectMessages(ChatPageModel.showsNotices)
        }
        MenuButton {
            objectName: "contactsButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "contacts"
            selected: MainLayoutPageModel.contactsMenu
            badgeCount: HomePageModel.contactsBadge
            accessibleName: S.contacts
            onClicked: MainLayoutPageModel.selectContacts()
        }
        MenuButton {
            objectName: "momentsButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "camera"
            selectable: false
            accessibleName: S.moments
            onClicked: column.momentsRequested()
        }
    }

    MenuButton {
        id: gear
        objectName: "settingsButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        iconName: "gear"
        selectable: false
        accessibleName: "设置"
        onClicked: column.settingsRequested(gear)
    }
}

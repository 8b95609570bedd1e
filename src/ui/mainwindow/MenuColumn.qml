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
    color: "#2E2E2E"
    readonly property MainLayoutPageModel layout: Registry.get("MainLayoutPageModel")
    readonly property HomePageModel home: Registry.get("HomePageModel")
    readonly property UserInfoModel userInfo: Registry.get("UserInfoModel")
    readonly property ChatPageModel chat: Registry.get("ChatPageModel")
    signal momentsRequested()
    signal settingsRequested(Item anchor)

    Column {
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 25

        NetworkImage {
            objectName: "menuAvatar"
            width: 45
            height: 45
            anchors.horizontalCenter: parent.horizontalCenter
            source: column.userInfo.loaded ? (column.userInfo.user.avatar || "") : ""
            fallback: "qrc:/Quorix/Ui/assets/images/default_avatar.jpg"
            Accessible.role: Accessible.Graphic
            Accessible.name: "头像"
        }
        MenuButton {
            objectName: "messagesButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "chat"
            selected: column.layout.menuKey === "msg" || column.layout.menuKey === "notice"
            badgeCount: column.home.messageBadge
            accessibleName: S.msg
            onClicked: column.layout.selectMessages(column.chat ? column.chat.chatGroupId : "")
        }
        MenuButton {
            objectName: "contactsButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "contacts"
            selected: column.layout.menuKey === "contacts"
            badgeCount: column.home.contactsBadge
            accessibleName: S.contacts
            onClicked: column.layout.updateMenuKey("contacts")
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

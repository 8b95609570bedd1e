// The main window on route "/": the menu column, the list pane (300 wide) and the content
// pane, both chosen by the main layout model's menu key. Moving between entries never changes
// the route; the moments feed and the settings open as panels over the window. Tab goes
// through the menu column, the list pane, the content pane and then the window buttons.
import QtQuick
import Quorix.Calls
import QtQuick.Controls
import Quorix.Account
import Quorix.Chat
import Quorix.Contacts
import Quorix.Core
import Quorix.MainWindow
import Quorix.Ui

PageFrame {
    id: page
    objectName: "mainLayoutPage"

    Component { id: settingsPopup; SettingsPopup {} }
    Component { id: momentsPanel; MomentsPanel {} }
    Component { id: personalInfoPanel; PersonalInfoPanel {} }
    Component { id: accountSecurityPanel; AccountSecurityPanel {} }
    Component { id: localSettingsPanel; LocalSettingsPanel {} }
    Component { id: callSettingsPanel; CallSettingsPanel {} }

    // A row of the settings pop-up opens its panel. The panels belong to this page, so they
    // go with it when the session ends.
    function openSettingsPanel(key) {
        const panel = key === "personalInfo" ? personalInfoPanel
                    : key === "accountAndSecurity" ? accountSecurityPanel
                    : key === "localSet" ? localSettingsPanel
                    : key === "callSettings" ? callSettingsPanel
                    : null
        if (panel)
            panel.createObject(page).open()
    }

    // A profile asked for from a chat opens as a dialog; the send-request form as one from
    // anywhere (a profile, a chat's friend-check line).
    Component { id: friendProfileDialog; FriendProfileDialog {} }
    Component { id: applyFriendDialog; ApplyFriendDialog {} }
    Connections {
        target: FriendInfoPageModel
        function onProfileDialogRequested() { friendProfileDialog.createObject(page).open() }
        function onApplyDialogRequested() { applyFriendDialog.createObject(page).open() }
    }

    Row {
        anchors.fill: parent

        MenuColumn {
            id: menu
            height: parent.height
            onMomentsRequested: momentsPanel.createObject(page).open()
            onSettingsRequested: (anchor) => {
                const popup = settingsPopup.createObject(anchor)
                popup.rowChosen.connect(page.openSettingsPanel)
                popup.open()
            }
        }

        Rectangle {
            id: listPane
            objectName: "listPane"
            width: 300
            height: parent.height
            color: Theme.background
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.paneBorder; z: 1 }
            Loader {
                objectName: "listPaneLoader"
                // The page opens with the focus in the list's search field (after signing in
                // too), so the keyboard has a place to start from.
                focus: true
                anchors.fill: parent
                anchors.rightMargin: 1
                sourceComponent: MainLayoutPageModel.contactsMenu ? contactsList : conversationList
            }
        }

        Item {
            id: contentPane
            objectName: "contentPane"
            width: parent.width - menu.width - listPane.width
            height: parent.height

            Loader {
                objectName: "contentLoader"
                y: buttonsBox.height
                width: parent.width
                height: parent.height - y
                readonly property int pane: MainLayoutPageModel.contentPane
                sourceComponent: pane === MainLayoutPageModel.ContentPane.Chat ? chatPane
                               : pane === MainLayoutPageModel.ContentPane.FriendProfile ? friendProfilePane
                               : pane === MainLayoutPageModel.ContentPane.Notice ? noticePane
                               : null
            }
            // Above the content but after it, so that Tab comes from the list to the open chat.
            Item {
                id: buttonsBox
                width: parent.width
                height: buttons.height + 10
                WindowButtons {
                    id: buttons
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 10
                }
            }
        }
    }

    Component { id: conversationList; ConversationListPane {} }
    Component { id: contactsList; ContactsListPane {} }
    Component { id: chatPane; ChatPane {} }
    Component { id: friendProfilePane; FriendProfilePane {} }
    Component { id: noticePane; NoticeListPane {} }
}

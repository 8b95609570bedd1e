// The "+" menu of the contacts pane: a card 150 wide, 30 below the button it opens from, over a
// transparent layer; a click on the layer only closes it. Its entries: "搜索朋友" and "创建群聊"
// (the QR-code scanner is not on the desktop). It takes the keyboard focus: Tab goes through the
// entries, Escape closes it.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Popup {
    id: menu
    objectName: "addFriendMenu"
    // "searchFriend" or "createGroupChat".
    signal entryChosen(string key)
    y: 30
    width: 150
    padding: 10
    modal: true
    focus: true
    dim: false
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle {
        objectName: "addFriendMenuCard"
        color: Theme.background
        radius: 8
        Rectangle { z: -1; anchors.fill: parent; anchors.margins: -1; anchors.topMargin: 3; anchors.bottomMargin: -6; radius: 9; color: Theme.popupShadow }
    }
    onClosed: destroy()

    component Entry: PlainButton {
        id: entry
        property string key
        property string iconName
        property string label
        objectName: "addFriendMenu_" + key
        width: parent.width
        height: 36
        text: label
        ringInside: true
        opacity: enabled ? 1 : 0.4
        Accessible.role: Accessible.MenuItem
        contentItem: Item {
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Icon { name: entry.iconName; tint: Theme.iconAccent; size: 18; anchors.verticalCenter: parent.verticalCenter }
                Label {
                    textFormat: Text.PlainText
                    text: entry.label
                    color: Theme.textPrimary
                    font.bold: true
                    font.pixelSize: Theme.fontNormal
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        onClicked: {
            menu.close()
            menu.entryChosen(entry.key)
        }
    }

    contentItem: Column {
        Entry { id: first; key: "searchFriend"; iconName: "search"; label: S.searchFriend; focus: true }
        Entry { key: "createGroupChat"; iconName: "group"; label: S.createGroupChat }
    }
}

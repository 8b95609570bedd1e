// The list of every keyboard shortcut of the window (Ctrl+/), grouped by where it works.
// Escape or "关闭" closes it; the focus goes back where it was.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

Popup {
    id: root
    objectName: "shortcutListDialog"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    padding: 20
    width: 440
    height: Math.min(parent ? parent.height - 40 : 600, column.implicitHeight + 2 * padding)
    background: Rectangle { color: Theme.background; radius: 8 }
    onOpened: closeButton.forceActiveFocus()
    onClosed: destroy()

    // [section, [[keys, what], ...]]
    readonly property var groups: [
        ["全局", [["Ctrl+/", "显示快捷键列表"],
                  ["Ctrl+Q", "退出程序（先确认）"],
                  ["Tab / Shift+Tab", "在控件之间移动"],
                  ["Esc", "关闭对话框、菜单或查看器"]]],
        ["会话列表", [["↑ / ↓", "在会话之间移动"],
                     ["Enter", "打开会话"],
                     ["菜单键 / Shift+F10", "会话菜单"]]],
        ["聊天记录", [["PageUp / PageDown", "向上 / 向下翻一页"],
                     ["↑ / ↓", "向上 / 向下滚动一行"],
                     ["Ctrl+Home", "跳到最早加载的消息"],
                     ["Ctrl+End", "回到最新消息"],
                     ["← / →", "在头像之间移动"],
                     ["Enter / 空格", "打开所选头像的资料"],
                     ["菜单键 / Shift+F10", "消息菜单"]]],
        ["输入框", [["Enter", "换行"],
                   ["Ctrl+Enter", "发送消息"],
                   ["Ctrl+V", "粘贴文字或图片"],
                   ["Ctrl+F", "在聊天中搜索"]]],
        ["图片查看器", [["← / →", "上一张 / 下一张"],
                      ["+ / −", "放大 / 缩小"],
                      ["Esc", "关闭"]]]
    ]

    Flickable {
        anchors.fill: parent
        Accessible.role: Accessible.Dialog
        Accessible.name: "快捷键"
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: title.implicitHeight
                Label {
                    id: title
                    objectName: "shortcutListTitle"
                    textFormat: Text.PlainText
                    text: "快捷键"
                    font.pixelSize: Theme.fontLarge
                    font.bold: true
                }
                PanelCloseButton {
                    id: closeButton
                    objectName: "shortcutListClose"
                    anchors { right: parent.right; verticalCenter: title.verticalCenter }
                    onClicked: root.close()
                }
            }
            Repeater {
                model: root.groups
                delegate: Column {
                    id: group
                    required property var modelData
                    width: parent ? parent.width : 0
                    spacing: 4
                    Label {
                        textFormat: Text.PlainText
                        text: group.modelData[0]
                        color: Theme.textSecondary
                        font.pixelSize: Theme.fontSmall
                        font.bold: true
                    }
                    Repeater {
                        model: group.modelData[1]
                        delegate: Item {
                            id: entry
                            required property var modelData
                            objectName: "shortcut_" + modelData[0]
                            width: parent ? parent.width : 0
                            height: keysLabel.implicitHeight + 4
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData[0] + " " + modelData[1]
                            Label {
                                id: keysLabel
                                width: 150
                                textFormat: Text.PlainText
                                text: entry.modelData[0]
                                color: Theme.primary
                                font.pixelSize: Theme.fontNormal
                            }
                            Label {
                                anchors { left: keysLabel.right; right: parent.right; leftMargin: 10 }
                                textFormat: Text.PlainText
                                text: entry.modelData[1]
                                elide: Text.ElideRight
                                color: Theme.textPrimary
                                font.pixelSize: Theme.fontNormal
                            }
                        }
                    }
                }
            }
        }
    }
}

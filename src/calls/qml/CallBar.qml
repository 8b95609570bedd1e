// The floating bar of a call the window was closed into: the other side's name, the time (or
// that it still rings), a click or Enter to open the window again, and "挂断". Above every
// window, like the call window, in the lower right corner of the screen.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quorix.Calls
import Quorix.Ui

Window {
    id: bar
    objectName: "callBar"
    transientParent: null
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.callBackground
    width: 260
    height: 56
    title: CallScreenModel.peerName
    visible: CallScreenModel.collapsed
             && (CallScreenModel.phase === CallScreenModel.InCall || CallScreenModel.phase === CallScreenModel.Outgoing)
    onVisibleChanged: {
        if (!visible)
            return
        // Low in the corner, clear of the main window's own buttons at the top.
        x = Screen.virtualX + Screen.width - width - 24
        y = Screen.virtualY + Screen.height - height - 72
        raise()
    }

    Item {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: CallScreenModel.hangUp()
        Shortcut {
            sequences: ["Ctrl+Shift+H"]
            onActivated: CallScreenModel.hangUp()
        }
        Shortcut {
            sequences: ["Ctrl+Shift+M"]
            onActivated: CallScreenModel.toggleMicrophone()
        }
        DragHandler {
            target: null
            onActiveChanged: if (active) bar.startSystemMove()
        }
        PlainButton {
            id: openButton
            objectName: "callBarOpen"
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: hangUp.left; rightMargin: 8 }
            text: "返回通话"
            focus: true
            onClicked: CallScreenModel.setCollapsed(false)
            contentItem: Row {
                leftPadding: 12
                spacing: 10
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: CallScreenModel.video ? "video" : "phone"
                    tint: Theme.iconOnCall
                    size: 20
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        width: 140
                        text: CallScreenModel.peerName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.callText
                    }
                    Label {
                        objectName: "callBarStatus"
                        text: CallScreenModel.phase === CallScreenModel.InCall ? CallScreenModel.elapsedText : CallScreenModel.statusText
                        textFormat: Text.PlainText
                        color: Theme.callTextSecondary
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }
        PlainButton {
            id: hangUp
            objectName: "callBarHangUp"
            width: 40
            height: 40
            ringRadius: 20
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            text: CallScreenModel.phase === CallScreenModel.Outgoing ? "取消" : "挂断"
            onClicked: CallScreenModel.hangUp()
            contentItem: Rectangle {
                radius: 20
                color: Theme.callHangUp
                Icon { anchors.centerIn: parent; name: "hangup"; tint: Theme.iconOnCall; size: 20 }
            }
        }
    }
}

// The call window: a window of its own, above every other window and shown whether the main
// window is open, minimised or hidden to the tray. Ringing here it shows the caller with
// "接听" and "拒绝"; ringing there, "取消"; in a call the time, the switches and "挂断", for a
// video call the other side's picture large and this camera's small (dragged anywhere, resized
// from its corner); an ended call's reason for a moment. It closes into the floating bar while
// the call goes on. Enter answers, Escape rejects, cancels or hangs up; Ctrl+Shift+H hangs up
// and Ctrl+Shift+M mutes; F11 (or double-click on the picture) toggles full screen.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quorix.Calls
import Quorix.Ui

Window {
    id: callWindow
    objectName: "callWindow"
    readonly property int phase: CallScreenModel.phase
    readonly property bool showsVideo: CallScreenModel.video && phase === CallScreenModel.InCall
    // Shown whatever the main window does: no transient parent to follow into hiding.
    transientParent: null
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: CallScreenModel.peerName
    color: Theme.callBackground
    width: showsVideo ? 800 : 360
    height: showsVideo ? 560 : 520
    minimumWidth: 320
    minimumHeight: 400
    visible: phase !== CallScreenModel.Idle && !CallScreenModel.collapsed

    // Comes up where it is seen, centred on the screen, and takes the keyboard.
    onVisibleChanged: {
        if (!visible) {
            if (visibility === Window.FullScreen)
                showNormal()
            return
        }
        centre()
        raise()
        requestActivate()
        root.forceActiveFocus()
    }
    // Whether the user has it in front: a call ringing out of sight is told by a notification.
    onActiveChanged: CallScreenModel.windowActive = active
    Connections {
        target: CallScreenModel
        function onIncomingRang() { callWindow.toFront() }
        function onWindowRequested() { callWindow.toFront() }
    }
    function centre() {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
    }
    // A video call's window is larger: it grows about its centre.
    onShowsVideoChanged: if (visible && visibility !== Window.FullScreen) Qt.callLater(centre)
    function toFront() {
        if (!visible)
            return
        raise()
        requestActivate()
    }

    function toggleFullScreen() {
        if (!showsVideo)
            return
        if (visibility === Window.FullScreen)
            showNormal()
        else
            showFullScreen()
    }

    Item {
        id: root
        objectName: "callWindowContent"
        anchors.fill: parent
        focus: true
        Accessible.role: Accessible.Dialog
        Accessible.name: CallScreenModel.peerName

        Keys.onReturnPressed: CallScreenModel.accept()
        Keys.onEnterPressed: CallScreenModel.accept()
        Keys.onEscapePressed: {
            if (callWindow.visibility === Window.FullScreen)
                callWindow.showNormal()
            else
                CallScreenModel.hangUp()
        }
        Shortcut {
            sequences: ["Ctrl+Shift+H"]
            onActivated: CallScreenModel.hangUp()
        }
        Shortcut {
            sequences: ["Ctrl+Shift+M"]
            onActivated: CallScreenModel.toggleMicrophone()
        }
        Shortcut {
            sequences: ["F11"]
            onActivated: callWindow.toggleFullScreen()
        }

        // The window has no system title bar: it moves from anywhere that is not a control.
        DragHandler {
            target: null
            onActiveChanged: if (active) callWindow.startSystemMove()
        }

        // The other side's picture fills the window; this camera's sits in a corner.
        VideoFrameItem {
            id: remote
            objectName: "remoteVideo"
            anchors.fill: parent
            visible: callWindow.showsVideo
            frames: CallScreenModel.remoteVideo
            Accessible.role: Accessible.Graphic
            Accessible.name: "对方画面"
            TapHandler { onDoubleTapped: callWindow.toggleFullScreen() }
        }
        Rectangle {
            id: preview
            objectName: "localPreview"
            visible: callWindow.showsVideo && CallScreenModel.cameraOn
            width: 180
            height: 135
            x: parent.width - width - 16
            y: 16
            color: Theme.viewerBackground
            border.color: Theme.callTextSecondary
            VideoFrameItem {
                anchors.fill: parent
                anchors.margins: 1
                frames: CallScreenModel.localVideo
                mirrored: true
                Accessible.role: Accessible.Graphic
                Accessible.name: "本地画面"
            }
            DragHandler {
                xAxis { minimum: 0; maximum: root.width - preview.width }
                yAxis { minimum: 0; maximum: root.height - preview.height }
            }
            // Resized from its lower right corner, in the picture's shape.
            Rectangle {
                width: 14
                height: 14
                anchors { right: parent.right; bottom: parent.bottom }
                color: Theme.callButton
                DragHandler {
                    target: null
                    property real startWidth
                    onActiveChanged: if (active) startWidth = preview.width
                    onTranslationChanged: {
                        const w = Math.max(120, Math.min(root.width / 2, startWidth + translation.x))
                        preview.width = w
                        preview.height = w * 3 / 4
                    }
                }
            }
        }

        // Who: the avatar and the name, and what goes on.
        Column {
            id: who
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: callWindow.showsVideo ? 16 : 64 }
            spacing: 12
            Avatar {
                objectName: "callAvatar"
                visible: !callWindow.showsVideo
                width: 96
                height: 96
                anchors.horizontalCenter: parent.horizontalCenter
                source: CallScreenModel.peerAvatar
                name: CallScreenModel.peerName
                seed: CallScreenModel.peerMobile
                Accessible.role: Accessible.Graphic
                Accessible.name: "头像"
            }
            Label {
                objectName: "callPeerName"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, callWindow.width - 32)
                text: CallScreenModel.peerName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.callText
                font.pixelSize: Theme.fontCallName
                font.bold: true
                style: callWindow.showsVideo ? Text.Outline : Text.Normal
                styleColor: Theme.callBackground
            }
            Label {
                objectName: "callStatus"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text !== ""
                text: callWindow.phase === CallScreenModel.InCall ? CallScreenModel.elapsedText : CallScreenModel.statusText
                textFormat: Text.PlainText
                color: Theme.callTextSecondary
                font.pixelSize: Theme.fontLarge
                style: callWindow.showsVideo ? Text.Outline : Text.Normal
                styleColor: Theme.callBackground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // Ringing here: answer or reject.
        Row {
            objectName: "incomingButtons"
            visible: callWindow.phase === CallScreenModel.Incoming
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 48 }
            spacing: 96
            CallButton {
                objectName: "rejectButton"
                text: "拒绝"
                iconName: "hangup"
                tone: Theme.callHangUp
                onClicked: CallScreenModel.reject()
            }
            CallButton {
                objectName: "acceptButton"
                text: "接听"
                iconName: CallScreenModel.video ? "video" : "phone"
                tone: Theme.callAccept
                onClicked: CallScreenModel.accept()
            }
        }

        // Over a picture the controls sit on a dark band, so that they show on any image.
        Rectangle {
            visible: callWindow.showsVideo
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: controls.height + 56
            color: Theme.callBackground
            opacity: 0.7
        }
        // Ringing there, or talking.
        Row {
            id: controls
            objectName: "callControls"
            visible: callWindow.phase === CallScreenModel.Outgoing || callWindow.phase === CallScreenModel.InCall
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 40 }
            spacing: 28
            CallButton {
                objectName: "muteButton"
                visible: callWindow.phase === CallScreenModel.InCall
                text: "静音"
                iconName: CallScreenModel.microphoneMuted ? "micoff" : "mic"
                on: CallScreenModel.microphoneMuted
                Accessible.checkable: true
                Accessible.checked: CallScreenModel.microphoneMuted
                onClicked: CallScreenModel.toggleMicrophone()
            }
            CallButton {
                objectName: "cameraButton"
                visible: CallScreenModel.video
                text: "摄像头"
                iconName: CallScreenModel.cameraOn ? "video" : "videooff"
                on: !CallScreenModel.cameraOn
                Accessible.checkable: true
                Accessible.checked: CallScreenModel.cameraOn
                onClicked: CallScreenModel.toggleCamera()
            }
            CallButton {
                objectName: "hangUpButton"
                text: callWindow.phase === CallScreenModel.Outgoing ? "取消" : "挂断"
                iconName: "hangup"
                tone: Theme.callHangUp
                onClicked: CallScreenModel.hangUp()
            }
            CallButton {
                objectName: "collapseButton"
                text: "收起"
                iconName: "shrink"
                onClicked: CallScreenModel.setCollapsed(true)
            }
            CallButton {
                objectName: "fullScreenButton"
                visible: callWindow.showsVideo
                text: callWindow.visibility === Window.FullScreen ? "退出全屏" : "全屏"
                iconName: "fullscreen"
                onClicked: callWindow.toggleFullScreen()
            }
        }
    }
}

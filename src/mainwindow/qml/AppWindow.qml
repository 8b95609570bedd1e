// The one frameless window: the page of the route on top of the navigation stack (pages
// below keep their state), the toast and the loading overlay above everything. The page on
// top has the keyboard focus, and gets back the control it had when it was covered.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Account
import Quorix.Calls
import Quorix.I18n
import Quorix.Net
import Quorix.Ui

ApplicationWindow {
    id: window
    objectName: "appWindow"
    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Quorix"
    color: Theme.background

    Component { id: mainPage; MainLayoutPage {} }
    Component { id: loginPage; LoginPage { model: AccountPages.loginModel() } }
    Component { id: registerPage; RegisterPage { model: AccountPages.registerModel() } }

    function pageFor(path) {
        // Every page is built with the text lookup initialised.
        LocalizationHelper.init(S)
        switch (path) {
        case "/": return mainPage
        case "/login": return loginPage
        case "/register": return registerPage
        }
        return null
    }

    Item {
        id: pages
        anchors.fill: parent
        Repeater {
            model: Navigator
            delegate: Loader {
                required property int index
                required property string path
                anchors.fill: parent
                visible: index === Navigator.depth - 1
                enabled: visible
                sourceComponent: window.pageFor(path)
                onLoaded: if (visible) forceActiveFocus()
                onVisibleChanged: if (visible) forceActiveFocus()
            }
        }
    }

    // Above the pages, below every dialog and pop-up (those are in the overlay).
    ResizeGrips {
        z: 1
        visible: window.visibility !== Window.Maximized && window.visibility !== Window.FullScreen
    }

    // Quits from anywhere in the window, also on a desktop without a tray.
    Shortcut {
        objectName: "quitShortcut"
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: Dialogs.confirmQuit(() => Qt.quit())
    }

    // Every shortcut of the window, listed.
    Shortcut {
        objectName: "shortcutListShortcut"
        sequences: ["Ctrl+/"]
        context: Qt.ApplicationShortcut
        onActivated: {
            const c = Qt.createComponent("ShortcutListDialog.qml")
            const d = c.createObject(Dialogs.host)
            Dialogs.returnFocus(d)
            d.open()
        }
    }

    // In the overlay layer, above every dialog and pop-up: a dialog never hides a notice,
    // and nothing in a dialog can be clicked while the loading overlay is up.
    Toast { parent: Overlay.overlay }
    NotificationBannerView { parent: Overlay.overlay }
    LoadingOverlayView { parent: Overlay.overlay }

    // Dialogs, viewers and confirmations of a session are built on a layer of its own (see
    // Dialogs), which goes with the session: none stays open over the next user's screens.
    Component { id: sessionLayer; Item { objectName: "sessionLayer"; anchors.fill: parent } }
    function newSessionLayer() {
        const ended = Dialogs.host
        Dialogs.host = sessionLayer.createObject(window.contentItem)
        if (ended)
            ended.destroy()
    }

    // A session ended (no user any more): its dialogs close, and the pictures of its pages,
    // which are freed with them, leave the memory too.
    Connections {
        target: UserInfoModel
        function onUserChanged() {
            if (!UserInfoModel.loaded) {
                window.newSessionLayer()
                Qt.callLater(window.releaseResources)
            }
        }
    }

    // A server certificate the system does not trust: its fingerprint is shown to compare with
    // the server's, and that one certificate is trusted only when the user confirms.
    Connections {
        target: CertificatePrompt
        function onAsked() {
            const dialog = Dialogs.showConfirmDialog(S.certificateTrustBody(CertificatePrompt.fingerprint),
                                                     () => CertificatePrompt.trust(), S.certificateTrustTitle)
            dialog.closed.connect(() => CertificatePrompt.dismiss())
        }
    }

    // The call windows are windows of their own, above everything, shown also while this one is
    // minimised or hidden to the tray.
    CallWindow {}
    CallBar {}

    Component.onCompleted: newSessionLayer()
}

// showConfirmDialog and showPanelDialog for every screen; the window sets `host`, a layer of
// the session that is destroyed with it (and every dialog built on it), so viewers and
// dialogs opened on demand are built on `host` too.
pragma Singleton
import QtQuick
import Quorix.Core

QtObject {
    property Item host: null
    readonly property Component confirmDialog: Component { ConfirmDialog {} }
    readonly property Component panelDialog: Component { PanelDialog {} }
    // When popup closes, the keyboard focus goes back to the control that had it when the
    // popup was opened (Qt alone gives it to whatever its scope remembers, often another
    // entry of a list, which then scrolls to it). Nothing happens when that control is gone.
    function returnFocus(popup) {
        const win = host ? host.Window.window : null
        const opener = win ? win.activeFocusItem : null
        if (!opener)
            return
        popup.closed.connect(() => {
            if (opener && opener.visible && opener.enabled)
                opener.forceActiveFocus(Qt.PopupFocusReason)
        })
    }
    function showConfirmDialog(content, confirm, title, body) {
        const props = { content: content, onConfirm: confirm }
        if (title !== undefined && title !== "") props.title = title
        if (body !== undefined) props.body = body
        const d = confirmDialog.createObject(host, props)
        returnFocus(d)
        d.open()
        return d
    }
    // Quitting and signing out end a call that goes on: both ask first, and say so then.
    function confirmQuit(quit) {
        return showConfirmDialog(CallPresence.inCall ? "正在通话中，退出程序将挂断通话。确定退出吗？" : "确定退出程序吗？",
                                 quit, "退出程序")
    }
    function confirmSignOut(signOut) {
        return showConfirmDialog(CallPresence.inCall ? "正在通话中，退出登录将挂断通话。确定退出登录吗？" : "确定退出登录吗？",
                                 signOut, "退出登录")
    }
    function showPanelDialog(content, width, height) {
        const d = panelDialog.createObject(host, { content: content, panelWidth: width || 400, panelHeight: height || 500 })
        returnFocus(d)
        d.open()
        return d
    }
}

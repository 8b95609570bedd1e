// showConfirmDialog and showPanelDialog for every screen; the window sets `host`, a layer of
// the session that is destroyed with it (and every dialog built on it), so viewers and
// dialogs opened on demand are built on `host` too.
pragma Singleton
import QtQuick

QtObject {
    property Item host: null
    readonly property Component confirmDialog: Component { ConfirmDialog {} }
    readonly property Component panelDialog: Component { PanelDialog {} }
    function showConfirmDialog(content, confirm, title, body) {
        const props = { content: content, onConfirm: confirm }
        if (title !== undefined && title !== "") props.title = title
        if (body !== undefined) props.body = body
        const d = confirmDialog.createObject(host, props)
        d.open()
        return d
    }
    function showPanelDialog(content, width, height) {
        const d = panelDialog.createObject(host, { content: content, panelWidth: width || 400, panelHeight: height || 500 })
        d.open()
        return d
    }
}

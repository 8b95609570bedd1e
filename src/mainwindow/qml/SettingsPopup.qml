// The settings pop-up of the gear button: a transparent layer over the whole window and a
// card attached to the button (30 right, 120 up from its top-left corner). A click on the
// layer outside the card only closes it. Each gear click builds a new one; it destroys itself
// when closed. It takes the keyboard focus: Tab or the arrows go through the rows, Escape
// closes it. Its last row quits the program once the user agrees.
import QtQuick
import Quorix.Ui
import QtQuick.Controls
import Quorix.I18n

Popup {
    id: popup
    objectName: "settingsPopup"
    // personalInfo, accountAndSecurity, localSet or callSettings; the panels behind them open from here. The
    // last row quits the program.
    signal rowChosen(string key)
    x: 30
    y: -120
    width: 150
    padding: 10
    modal: true
    focus: true
    dim: false
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle {
        objectName: "settingsCard"
        color: Theme.background
        radius: 12
        Rectangle { z: -1; anchors.fill: parent; anchors.margins: -1; anchors.topMargin: 3; anchors.bottomMargin: -6; radius: 13; color: Theme.popupShadow }
    }
    onClosed: destroy()

    component Row_: PlainButton {
        id: row
        property string key
        property string iconName
        property string label
        objectName: "settingsRow_" + key
        width: parent.width
        height: 36
        text: label
        ringInside: true
        Accessible.role: Accessible.MenuItem
        // The arrows go from row to row, as in any menu (round at the ends).
        Keys.onUpPressed: popup.stepFocus(row, -1)
        Keys.onDownPressed: popup.stepFocus(row, 1)
        contentItem: Item {
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Icon { name: row.iconName; tint: Theme.iconAccent; size: 16; anchors.verticalCenter: parent.verticalCenter }
                Label {
                    textFormat: Text.PlainText
                    text: row.label
                    color: Theme.textPrimary
                    font.bold: true
                    font.pixelSize: Theme.fontNormal
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        onClicked: {
            popup.close()
            if (row.key === "quit")
                Dialogs.confirmQuit(() => Qt.quit()) // the way out also on a desktop without a tray
            else
                popup.rowChosen(row.key)
        }
    }

    function stepFocus(from, step) {
        const rows = popup.contentItem.children
        let at = 0
        for (let i = 0; i < rows.length; ++i)
            if (rows[i] === from)
                at = i
        rows[(at + step + rows.length) % rows.length].forceActiveFocus(Qt.TabFocusReason)
    }

    contentItem: Column {
        Row_ { key: "personalInfo"; iconName: "user"; label: S.personalInfo }
        Row_ { key: "accountAndSecurity"; iconName: "idcard"; label: S.accountAndSecurity }
        Row_ { key: "localSet"; iconName: "gear"; label: S.localSet }
        Row_ { key: "callSettings"; iconName: "phone"; label: "通话设置" }
        Row_ { key: "quit"; iconName: "close"; label: "退出程序" }
    }
}

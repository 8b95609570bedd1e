// The local-settings panel: clear the chat history and call records, empty the picture
// cache; each after a confirmation, and each says how much space it freed.
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.I18n
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "localSettingsPanel"
    title: S.localSet

    content: Component {
        Item {
            PanelCloseButton {
                id: closeButton
                objectName: "localSettingsClose"
                anchors { right: parent.right; top: parent.top }
                onClicked: panel.close()
            }
            Column {
                anchors { left: parent.left; right: parent.right; top: closeButton.bottom; topMargin: 4 }
                SettingsRow {
                    id: historyRow
                    objectName: "clearHistoryRow"
                    label: S.clearAllMsg
                    arrowTint: Theme.iconRowArrow
                    onClicked: Dialogs.showConfirmDialog(S.deleteAllMsgTips, function() { LocalSetPageModel.deleteChatMsg() })
                }
                SettingsRow {
                    objectName: "clearPicturesRow"
                    label: S.clearCacheImg
                    arrowTint: Theme.iconRowArrow
                    onClicked: Dialogs.showConfirmDialog(S.cacheImgTips, function() { LocalSetPageModel.clearPictureCache() })
                }
            }
            Component.onCompleted: historyRow.forceActiveFocus()
        }
    }
}

// The upload row of an avatar picture: its progress with a button that cancels it while
// `upload` (an AvatarUpload of a model) is uploading; after a failed upload the failure with
// a retry button (`retry` is emitted; the screen's model uploads again and sets the result)
// and a button that puts the offer away. Hidden otherwise.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Item {
    id: root
    property var upload
    signal retry()
    readonly property bool failed: root.upload ? root.upload.failed && !root.upload.uploading : false
    visible: root.upload ? (root.upload.uploading || root.failed) : false
    height: visible ? 40 : 0
    ProgressBar {
        objectName: "avatarUploadProgress"
        visible: !root.failed
        anchors { left: parent.left; leftMargin: 10; right: cancel.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        from: 0
        to: 100
        value: root.upload ? root.upload.uploadPercent : 0
        Accessible.name: S.uploadingAvatar
    }
    Button {
        id: cancel
        objectName: "cancelUploadButton"
        visible: !root.failed
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        text: S.cancel
        Accessible.name: S.cancelUpload
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: cancel.clicked()
        Keys.onEnterPressed: cancel.clicked()
        onClicked: root.upload.cancel()
    }
    Label {
        objectName: "avatarUploadFailed"
        visible: root.failed
        anchors { left: parent.left; leftMargin: 10; right: retryButton.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        text: S.avatarUploadFailed
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.error
    }
    Button {
        id: retryButton
        objectName: "retryUploadButton"
        visible: root.failed
        anchors { right: dismiss.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
        text: S.retryUpload
        Accessible.name: S.retryUpload
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: retryButton.clicked()
        Keys.onEnterPressed: retryButton.clicked()
        onClicked: root.retry()
    }
    Button {
        id: dismiss
        objectName: "dismissUploadButton"
        visible: root.failed
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        text: "×"
        Accessible.name: S.dismissUpload
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: dismiss.clicked()
        Keys.onEnterPressed: dismiss.clicked()
        onClicked: root.upload.dismiss()
    }
}

// The progress of an avatar upload, with a button that cancels it; shown only while `upload`
// (an AvatarUpload of a model) is uploading.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Item {
    id: root
    property var upload
    visible: root.upload ? root.upload.uploading : false
    height: visible ? 40 : 0
    ProgressBar {
        objectName: "avatarUploadProgress"
        anchors { left: parent.left; leftMargin: 10; right: cancel.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        from: 0
        to: 100
        value: root.upload ? root.upload.uploadPercent : 0
        Accessible.name: S.uploadingAvatar
    }
    Button {
        id: cancel
        objectName: "cancelUploadButton"
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        text: S.cancel
        Accessible.name: S.cancelUpload
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: cancel.clicked()
        Keys.onEnterPressed: cancel.clicked()
        onClicked: root.upload.cancel()
    }
}

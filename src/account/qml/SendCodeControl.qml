// The send-code control at the end of the code input: idle, checking, counting.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Account
import Quorix.Ui

PlainButton {
    id: root
    required property RegisterPageModel model
    objectName: "sendCodeControl"
    implicitWidth: Math.max(label.implicitWidth, 24) + 8
    implicitHeight: 32
    text: label.text
    contentItem: Item {
        Label {
            id: label
            objectName: "sendCodeLabel"
            anchors.centerIn: parent
            visible: !(root.model.isSendSMS && root.model.time === 0)
            textFormat: Text.PlainText
            text: root.model.isSendSMS ? root.model.time + "s" : S.sendSMS
            color: Theme.primary
            font.pixelSize: root.model.isSendSMS ? Theme.fontNormal : Theme.fontSmall
            font.bold: root.model.isSendSMS
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: root.model.isSendSMS && root.model.time === 0
            running: visible
            width: 24
            height: 24
        }
    }
    onClicked: root.model.checkMobile()
}

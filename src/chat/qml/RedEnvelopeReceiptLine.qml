// The system line of a taken red envelope: the envelope, "<receiver>领取了<sender>" in grey
// and the orange "红包" (which does nothing when clicked).
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Ui

Item {
    id: line
    property string text
    implicitHeight: row.implicitHeight
    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Image {
            source: "qrc:/Quorix/Ui/assets/images/red_bag.png"
            width: 15
            height: 15 * (implicitWidth > 0 ? implicitHeight / implicitWidth : 1)
            fillMode: Image.PreserveAspectFit
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "receiptText"
            text: line.text
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "receiptRedBag"
            text: S.redBag
            color: Theme.redBagText
            font.pixelSize: Theme.fontSmall
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

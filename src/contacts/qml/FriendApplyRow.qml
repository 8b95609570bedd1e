// One friend request: avatar, name and time, the greeting after "验证：", and at the right end
// "通过" and "拒绝" while it waits for this user, else "已通过" or "等待验证".
import QtQuick
import QtQuick.Controls
import Quorix.Contacts
import Quorix.I18n
import Quorix.Ui

Item {
    id: row
    objectName: "friendApplyRow_" + applyId
    required property int index
    // A user id: 64 bits on the server, never narrowed to an int here.
    required property double applyId
    required property string avatar
    required property string userName
    required property string createTime
    required property string remark
    required property int status
    implicitHeight: 64
    Accessible.role: Accessible.ListItem
    Accessible.name: userName

    Avatar {
        id: picture
        width: 40
        height: 40
        anchors.verticalCenter: parent.verticalCenter
        source: row.avatar
        name: row.userName
    }
    Column {
        anchors { left: picture.right; leftMargin: 10; right: actions.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 4
        Row {
            spacing: 8
            width: parent.width
            Label {
                text: row.userName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - time.implicitWidth - 8)
                font.bold: true
                font.pixelSize: Theme.fontContactName
            }
            Label {
                id: time
                anchors.bottom: parent.bottom
                textFormat: Text.PlainText
                text: row.createTime
                color: Theme.requestTime
                font.pixelSize: Theme.fontSmall
            }
        }
        Label {
            width: parent.width
            text: S.verify + "：" + row.remark
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
        }
    }
    Item {
        id: actions
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: 56
        Column {
            anchors.centerIn: parent
            spacing: 4
            visible: row.status === 0
            component SmallButton: Button {
                id: small
                property color fill
                width: 48
                height: 22
                padding: 0
                enabled: !NewFriendPageModel.busy
                Accessible.role: Accessible.Button
                Accessible.name: text + " " + row.userName
                Keys.onReturnPressed: small.clicked()
                Keys.onEnterPressed: small.clicked()
                background: Rectangle { radius: 3; color: small.fill; opacity: small.enabled ? 1 : 0.5 }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: small.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.textOnPrimary
                    font.pixelSize: Theme.fontSmall
                }
                FocusRing { visible: small.visualFocus; parentRadius: 3 }
            }
            SmallButton {
                objectName: "passButton"
                text: S.pass
                fill: Theme.primary
                onClicked: NewFriendPageModel.useHandleFriendApply(row.index)
            }
            SmallButton {
                objectName: "rejectButton"
                text: S.reject
                fill: Theme.danger
                onClicked: NewFriendPageModel.useUnHandleFriendApply(row.applyId)
            }
        }
        Label {
            objectName: "applyStatus"
            anchors.centerIn: parent
            visible: row.status !== 0
            textFormat: Text.PlainText
            text: row.status === 1 ? S.passed : S.waitingVerification
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSmall
        }
    }
}

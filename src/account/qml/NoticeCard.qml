// A notice in the notice list: 350 wide, white with a soft shadow. A header with a blue bell
// and "通知" (type 1) or an orange loudspeaker and "公告"; the title; for a notification its
// text, for any other type the green "点击查看详情"; the relative time at the right. A click
// (Space, Enter) opens a bulletin's details.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.I18n
import Quorix.Ui

PlainButton {
    id: card
    required property string noticeTitle
    required property string noticeContent
    required property bool isNotification
    required property real updateTime
    width: 350
    implicitHeight: body.implicitHeight + 20
    ringRadius: 5
    text: (isNotification ? S.notify : S.bulletin) + " " + noticeTitle
    Accessible.description: isNotification ? noticeContent : S.viewDetails
    background: Item {
        Rectangle { anchors.fill: parent; anchors.topMargin: 4; anchors.bottomMargin: -4; anchors.margins: -1; radius: 6; color: Theme.cardShadow }
        Rectangle { anchors.fill: parent; radius: 5; color: Theme.background }
    }
    contentItem: Item {
        Column {
            id: body
            x: 10
            y: 10
            width: card.width - 20
            spacing: 8
            Item {
                width: parent.width
                height: 30
                Row {
                    spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    Icon {
                        name: card.isNotification ? "bell" : "speaker"
                        tint: card.isNotification ? Theme.iconNotification : Theme.iconBulletin
                        size: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: card.isNotification ? S.notify : S.bulletin
                        font.bold: true
                        font.pixelSize: Theme.fontLarge
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.paneBorder }
            }
            Label {
                objectName: "noticeCardTitle"
                width: parent.width
                text: card.noticeTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.bold: true
                font.pixelSize: Theme.fontCardTitle
            }
            Item {
                width: parent.width
                height: (card.isNotification ? content.implicitHeight : details.implicitHeight) + 8
                Label {
                    id: content
                    objectName: "noticeCardContent"
                    visible: card.isNotification
                    width: parent.width
                    text: card.noticeContent
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontNormal
                }
                Row {
                    id: details
                    visible: !card.isNotification
                    spacing: 2
                    Label { objectName: "noticeCardDetails"; text: S.viewDetails; color: Theme.primary; font.pixelSize: Theme.fontNormal }
                    Icon { name: "arrow"; tint: Theme.iconAccent; size: 14; anchors.verticalCenter: parent.verticalCenter }
                }
                Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.paneBorder }
            }
            Label {
                anchors.right: parent.right
                textFormat: Text.PlainText
                text: TimeFormat.formatRelativeTime(card.updateTime)
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}

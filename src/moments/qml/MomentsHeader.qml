// The top of the moments page: the cover, full width and 250 high, with the signed-in user's
// name and avatar over its bottom-right corner, then a 40-pixel gap. Clicking does nothing.
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.I18n
import Quorix.Ui

Item {
    id: header
    objectName: "momentsHeader"
    height: cover.height + 40
    // Taken when the page is built.
    readonly property SignedInUser user: UserInfoModel.user

    Image {
        id: cover
        objectName: "momentsCover"
        width: parent.width
        height: 250
        source: "qrc:/Quorix/Ui/assets/images/moments_bg.png"
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.ceil(width * 2)
        asynchronous: true
        Accessible.role: Accessible.Graphic
        Accessible.name: S.momentCover
    }
    Row {
        anchors { right: parent.right; rightMargin: 20; bottom: cover.bottom; bottomMargin: -25 }
        spacing: 5
        Label {
            objectName: "momentsUserName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, header.width - 135)
            textFormat: Text.PlainText
            text: header.user.userName
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.fontLarge
            font.bold: true
        }
        Avatar {
            objectName: "momentsUserAvatar"
            width: 70
            height: 70
            source: header.user.avatar
            name: header.user.userName
            seed: header.user.idText
            Accessible.role: Accessible.Graphic
            Accessible.name: S.avatar
        }
    }
}

// The page of route "/". The three-column main window replaces this with its own layout;
// until then it shows who is signed in, so a stored session visibly lands here.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.Account
import Quorix.Ui

PageFrame {
    id: page
    objectName: "mainPage"
    readonly property UserInfoModel userInfo: Registry.get("UserInfoModel")

    WindowButtons { anchors.right: parent.right; anchors.top: parent.top }
    Column {
        anchors.centerIn: parent
        spacing: 12
        LogoView { anchors.horizontalCenter: parent.horizontalCenter }
        Label {
            objectName: "currentUserName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.userInfo && page.userInfo.loaded ? page.userInfo.user.userName : ""
            font.pixelSize: 20
        }
    }
}

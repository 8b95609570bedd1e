// The content pane of the contacts entry while a profile is shown: the profile, centred.
import QtQuick
import Quorix.Contacts
import Quorix.Ui

Item {
    objectName: "friendProfilePane"
    FriendProfile {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        visible: FriendInfoPageModel.hasContact
    }
}

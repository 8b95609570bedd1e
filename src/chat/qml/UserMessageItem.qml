// A message a user wrote: the own at the right, others' at the left with the sender's name
// above the bubble in a group.
import QtQuick
import Quorix.Chat

MessageItem {
    id: item
    required property double sendMsgUserId
    required property string userName
    required property string userAvatar
    required property int body
    required property string text
    required property string fullPath
    required property string callText
    required property bool callVideo
    required property bool callOutgoing
    required property bool inGroup
    required property int sendState
    required property double uploadProgress
    property bool own: false
    // The list's keyboard mark is on this avatar.
    property bool avatarMarked: false
    signal avatarClicked(double userId)
    signal imageClicked(string msgKey)
    signal resendClicked(string msgKey)
    signal cancelClicked(string msgKey)
    // A call line was clicked: call back, with the same kind of call.
    signal callClicked(bool video)

    MessageRow {
        width: item.width
        own: item.own
        avatarMarked: item.avatarMarked
        showName: !item.own && item.inGroup
        userName: item.userName
        userAvatar: item.userAvatar
        userSeed: String(item.sendMsgUserId)
        body: item.body
        text: item.text
        fullPath: item.fullPath
        callText: item.callText
        callVideo: item.callVideo
        callOutgoing: item.callOutgoing
        sendState: item.own ? item.sendState : ChatMessageListModel.Sent
        uploadProgress: item.uploadProgress
        onAvatarClicked: item.avatarClicked(item.sendMsgUserId)
        onImageClicked: item.imageClicked(item.msgKey)
        onResendClicked: item.resendClicked(item.msgKey)
        onCancelClicked: item.cancelClicked(item.msgKey)
        onCallClicked: item.callClicked(item.callVideo)
    }
}

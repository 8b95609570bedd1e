// The comments of a moment on a light block, oldest first, one line each: "name : text", or
// "name 回复 other : text" for an answer (one with the answered user's name). A click on a
// line answers that comment.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.I18n
import Quorix.Ui

Rectangle {
    id: block
    objectName: "momentComments"
    property var comments: []
    // The comment's id (not its place: the list may have changed before the answer is sent).
    signal commentClicked(double commentId, string commenter)
    // The last comment's line: where Tab leaves the entry.
    function lastLine() { return repeater.count > 0 ? repeater.itemAt(repeater.count - 1) : null }
    color: Theme.momentBlock
    height: lines.height + 8

    // Names and texts are the users' own: shown as text, never as markup.
    function name(text) {
        return "<b><font color=\"" + Theme.momentName + "\">" + Markup.escaped(String(text)) + "</font></b>"
    }

    Column {
        id: lines
        x: 6
        y: 4
        width: block.width - 12
        spacing: 2
        Repeater {
            id: repeater
            model: block.comments
            delegate: PlainButton {
                id: line
                required property var modelData
                required property int index
                readonly property bool isReply: modelData.replyUserName !== ""
                objectName: "momentComment_" + index
                width: lines.width
                ringInside: true
                Accessible.name: modelData.commentUserName
                                 + (isReply ? " " + S.momentReply + " " + modelData.replyUserName : "")
                                 + " : " + modelData.content
                contentItem: Label {
                    objectName: "momentCommentText"
                    width: line.width
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    Accessible.name: line.Accessible.name
                    font.pixelSize: Theme.fontNormal
                    text: block.name(line.modelData.commentUserName)
                          + (line.isReply ? " " + S.momentReply + " " + block.name(line.modelData.replyUserName) : "")
                          + " : " + Markup.escaped(String(line.modelData.content))
                }
                onClicked: block.commentClicked(line.modelData.commentId, line.modelData.commentUserName)
            }
        }
    }
}

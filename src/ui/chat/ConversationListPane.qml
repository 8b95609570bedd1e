// The conversation list pane of the main window (300 wide): search field and conversation rows.
import QtQuick

Item {
    objectName: "conversationListPane"
}

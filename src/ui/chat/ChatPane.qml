// The chat pane of the main window: title bar, message list, input box and the settings side panel.
import QtQuick

Item {
    objectName: "chatPane"
}

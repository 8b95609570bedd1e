// ChatPanesHarness: a window holding the conversation list pane and the chat pane as the main
// window places them (the list 300 wide, the chat pane under the window buttons while a chat
// is open), for the chat screens' UI tests and benchmark.
#pragma once

#include <QByteArray>

namespace quorix::test {

inline const QByteArray ChatPanesHarness = R"(
import QtQuick
import QtQuick.Controls
import Quorix.Chat
import Quorix.Core
import Quorix.MainWindow
import Quorix.Ui
ApplicationWindow {
    width: 1250
    height: 900
    Item { width: 300; height: parent.height; ConversationListPane {} }
    Item {
        x: 300; width: parent.width - 300; height: parent.height
        Loader { anchors.fill: parent; anchors.topMargin: 36; active: MainLayoutPageModel.contentPane === MainLayoutPageModel.ContentPane.Chat; sourceComponent: ChatPane {} }
    }
    Component.onCompleted: Dialogs.host = contentItem
}
)";

} // namespace quorix::test

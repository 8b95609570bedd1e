// Our own window buttons (the window has no system title bar): minimise; maximise or restore
// (not on the sign-in and registration screens); close, which hides the window to the tray.
// A screen that puts something before them in its Tab order names it previousTabItem.
import QtQuick
import QtQuick.Controls
import Quorix.Core
import Quorix.MainWindow
import Quorix.Ui

Row {
    id: buttons
    spacing: 2
    readonly property bool onSessionScreen: Navigator.currentRoute === "/login" || Navigator.currentRoute === "/register"
    readonly property Item firstButton: minimize
    property Item previousTabItem: null

    component WindowButton: ToolButton {
        id: windowButton
        property string iconName
        implicitWidth: 36
        implicitHeight: 28
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: windowButton.clicked()
        Keys.onEnterPressed: windowButton.clicked()
        contentItem: Item {
            Icon { anchors.centerIn: parent; name: windowButton.iconName; size: 16 }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    WindowButton {
        id: minimize
        objectName: "minimizeButton"
        iconName: "minimize"
        Accessible.name: "最小化"
        KeyNavigation.backtab: buttons.previousTabItem
        onClicked: WindowUtils.minimize()
    }
    WindowButton {
        objectName: "maximizeButton"
        iconName: "maximize"
        visible: !HomePageModel.isWindowMaximized && !buttons.onSessionScreen
        Accessible.name: "最大化"
        onClicked: HomePageModel.maximize()
    }
    WindowButton {
        objectName: "restoreButton"
        iconName: "restore"
        visible: HomePageModel.isWindowMaximized && !buttons.onSessionScreen
        Accessible.name: "还原"
        onClicked: HomePageModel.restore()
    }
    WindowButton {
        objectName: "closeButton"
        iconName: "close"
        Accessible.name: "关闭"
        onClicked: WindowUtils.close()
    }
}

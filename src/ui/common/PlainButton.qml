// A button the screen draws itself (background and contentItem), with no style of its own:
// Space or Enter presses it, a ring shows while the keyboard brought the focus to it (also when
// the focus comes back from a pop-up it opened), and the pointer turns into a hand over it. Tab
// reaches it; a click leaves the focus where it was, so clicking it does not take the focus
// from the input box.
import QtQuick
import QtQuick.Controls
import Quorix.Ui

AbstractButton {
    id: control
    // Rows in a clipped list draw the ring inside themselves.
    property bool ringInside: false
    property real ringRadius: 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing {
        visible: control.visualFocus || (control.activeFocus && control.focusReason === Qt.PopupFocusReason)
        inside: control.ringInside
        parentRadius: control.ringRadius
    }
}

// The few colours and lengths every screen shares.
pragma Singleton
import QtQuick

QtObject {
    readonly property color primary: "#09C05C"
    readonly property color headerBackground: "#F9FAFF"
    readonly property color error: "#BF4740"
    readonly property color muted: "#AAAAAA"
    // Lengths the screens give on a 390 × 844 design; scaled by the window width.
    function scaled(length, windowWidth) { return length * Math.max(windowWidth, 1) / 390 }
}

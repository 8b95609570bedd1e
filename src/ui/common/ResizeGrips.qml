// The frameless window's borders: a thin grip along every edge and a larger one in every
// corner; pressing one hands the resize to the window system (startSystemResize), as a
// window manager's border would. Not there while the window is maximised or full screen.
import QtQuick
import Quorix.Core

Item {
    id: grips
    objectName: "resizeGrips"
    anchors.fill: parent
    property int thickness: 5
    property int corner: 12

    component Grip: MouseArea {
        required property int edges
        objectName: "resizeGrip_" + edges
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge) ? Qt.SizeFDiagCursor
                   : edges === (Qt.RightEdge | Qt.TopEdge) || edges === (Qt.LeftEdge | Qt.BottomEdge) ? Qt.SizeBDiagCursor
                   : edges === Qt.LeftEdge || edges === Qt.RightEdge ? Qt.SizeHorCursor : Qt.SizeVerCursor
        onPressed: WindowUtils.resizeWindow(edges)
    }

    Grip { edges: Qt.TopEdge; x: grips.corner; width: parent.width - 2 * grips.corner; height: grips.thickness }
    Grip { edges: Qt.BottomEdge; x: grips.corner; y: parent.height - height; width: parent.width - 2 * grips.corner; height: grips.thickness }
    Grip { edges: Qt.LeftEdge; y: grips.corner; width: grips.thickness; height: parent.height - 2 * grips.corner }
    Grip { edges: Qt.RightEdge; x: parent.width - width; y: grips.corner; width: grips.thickness; height: parent.height - 2 * grips.corner }
    Grip { edges: Qt.LeftEdge | Qt.TopEdge; width: grips.corner; height: grips.corner }
    Grip { edges: Qt.RightEdge | Qt.TopEdge; x: parent.width - width; width: grips.corner; height: grips.corner }
    Grip { edges: Qt.LeftEdge | Qt.BottomEdge; y: parent.height - height; width: grips.corner; height: grips.corner }
    Grip { edges: Qt.RightEdge | Qt.BottomEdge; x: parent.width - width; y: parent.height - height; width: grips.corner; height: grips.corner }
}

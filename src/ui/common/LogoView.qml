// The logo of the sign-in and registration screens.
import QtQuick

Item {
    property real unit: 1
    implicitHeight: 150 * unit
    implicitWidth: 100 * unit
    Image {
        source: "qrc:/Quorix/Ui/assets/images/icon.png"
        height: 100 * parent.unit
        width: height
        fillMode: Image.PreserveAspectFit
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.role: Accessible.Graphic
        Accessible.name: "Quorix"
    }
}

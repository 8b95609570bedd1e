// The call settings panel of the settings pop-up: the microphone, camera and sound output calls
// use (the system's default or one the system lists), kept in the profile; while it is open the
// chosen microphone shows its level and the camera its picture, to check them before a call.
import QtQuick
import QtQuick.Controls
import Quorix.Calls
import Quorix.Ui

PanelDialog {
    id: panel
    objectName: "callSettingsPanel"
    panelHeight: 560
    onOpened: {
        CallDevices.refresh()
        CallDevices.startCheck()
    }
    onClosed: CallDevices.stopCheck()

    component DeviceChoice: Column {
        id: choice
        property string label
        property var devices: []
        property string chosen
        signal picked(string id)
        width: parent.width
        spacing: 4
        Label { text: choice.label; textFormat: Text.PlainText; color: Theme.textSecondary }
        ComboBox {
            objectName: choice.objectName + "Box"
            width: parent.width
            textRole: "name"
            valueRole: "id"
            model: choice.devices
            currentIndex: Math.max(0, indexOfValue(choice.chosen))
            Accessible.name: choice.label
            onActivated: choice.picked(currentValue)
        }
    }

    content: Component {
        Item {
            PanelCloseButton {
                id: closeButton
                objectName: "callSettingsClose"
                anchors { right: parent.right; top: parent.top }
                onClicked: panel.close()
            }
            Column {
                anchors { left: parent.left; right: parent.right; top: closeButton.bottom; topMargin: 4; leftMargin: 10; rightMargin: 10 }
                spacing: 12
                Label { text: "通话设置"; textFormat: Text.PlainText; font.bold: true; font.pixelSize: Theme.fontLarge }
                DeviceChoice {
                    id: microphone
                    objectName: "microphoneChoice"
                    label: "麦克风"
                    devices: CallDevices.microphones
                    chosen: CallDevices.microphone
                    onPicked: id => CallDevices.microphone = id
                }
                // The microphone's level: speak and watch it move.
                Rectangle {
                    objectName: "microphoneLevel"
                    width: parent.width
                    height: 8
                    radius: 4
                    color: Theme.searchBackground
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: "麦克风音量"
                    Rectangle {
                        objectName: "microphoneLevelBar"
                        width: parent.width * CallDevices.level
                        height: parent.height
                        radius: 4
                        color: Theme.primary
                    }
                }
                DeviceChoice {
                    objectName: "cameraChoice"
                    label: "摄像头"
                    devices: CallDevices.cameras
                    chosen: CallDevices.camera
                    onPicked: id => CallDevices.camera = id
                }
                Rectangle {
                    width: 240
                    height: 180
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: Theme.viewerBackground
                    VideoFrameItem {
                        id: cameraPreview
                        objectName: "cameraPreview"
                        anchors.fill: parent
                        frames: CallDevices.preview
                        mirrored: true
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "摄像头预览"
                    }
                    Label {
                        visible: !cameraPreview.hasFrame
                        anchors.centerIn: parent
                        text: "没有摄像头画面"
                        textFormat: Text.PlainText
                        color: Theme.callTextSecondary
                    }
                }
                DeviceChoice {
                    objectName: "outputChoice"
                    label: "扬声器"
                    devices: CallDevices.outputs
                    chosen: CallDevices.output
                    onPicked: id => CallDevices.output = id
                }
                Label {
                    objectName: "callSettingsProblem"
                    visible: CallDevices.problem !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: CallDevices.problem
                    textFormat: Text.PlainText
                    color: Theme.error
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
    }
}

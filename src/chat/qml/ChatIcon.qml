// The small line icons of the chat screens, drawn so they do not depend on an icon font:
// "mute" (a bell with a slash), "pin", "image" (a framed landscape).
import QtQuick
import Quorix.Ui

Canvas {
    id: icon
    property string kind
    property color color: Theme.textSecondary
    property int size: 14
    implicitWidth: size
    implicitHeight: size
    onKindChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const s = Math.min(width, height)
        ctx.reset()
        ctx.strokeStyle = icon.color
        ctx.fillStyle = icon.color
        ctx.lineWidth = Math.max(1, s / 12)
        ctx.lineCap = "round"
        ctx.beginPath()
        if (kind === "mute") {
            // Bell: dome, rim and clapper; then the slash.
            ctx.moveTo(s * 0.2, s * 0.72)
            ctx.lineTo(s * 0.8, s * 0.72)
            ctx.moveTo(s * 0.28, s * 0.72)
            ctx.lineTo(s * 0.28, s * 0.45)
            ctx.arc(s * 0.5, s * 0.45, s * 0.22, Math.PI, 0, false)
            ctx.lineTo(s * 0.72, s * 0.72)
            ctx.moveTo(s * 0.44, s * 0.84)
            ctx.lineTo(s * 0.56, s * 0.84)
            ctx.moveTo(s * 0.15, s * 0.15)
            ctx.lineTo(s * 0.85, s * 0.85)
            ctx.stroke()
        } else if (kind === "pin") {
            // Drawing pin: head, body, needle.
            ctx.moveTo(s * 0.35, s * 0.12)
            ctx.lineTo(s * 0.65, s * 0.12)
            ctx.moveTo(s * 0.4, s * 0.12)
            ctx.lineTo(s * 0.4, s * 0.4)
            ctx.lineTo(s * 0.25, s * 0.58)
            ctx.lineTo(s * 0.75, s * 0.58)
            ctx.lineTo(s * 0.6, s * 0.4)
            ctx.lineTo(s * 0.6, s * 0.12)
            ctx.moveTo(s * 0.5, s * 0.58)
            ctx.lineTo(s * 0.5, s * 0.92)
            ctx.stroke()
        } else if (kind === "image") {
            // Frame, sun and hills.
            ctx.rect(s * 0.1, s * 0.18, s * 0.8, s * 0.64)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(s * 0.34, s * 0.38, s * 0.07, 0, 2 * Math.PI, false)
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(s * 0.14, s * 0.78)
            ctx.lineTo(s * 0.42, s * 0.52)
            ctx.lineTo(s * 0.58, s * 0.66)
            ctx.lineTo(s * 0.68, s * 0.56)
            ctx.lineTo(s * 0.86, s * 0.78)
            ctx.stroke()
        }
    }
}

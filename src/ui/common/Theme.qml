// The colours, font sizes and lengths every screen shares. Screens name a colour or a size by
// its role here; no other file writes one down.
pragma Singleton
import QtQuick

QtObject {
    // Brand and states.
    readonly property color primary: "#09C05C"
    readonly property color error: "#BF4740"
    readonly property color muted: "#AAAAAA"
    readonly property color danger: "red"
    readonly property color confirm: "#2D7FF9"
    // Our dialog buttons under the pointer and pressed (outlined ones).
    readonly property color buttonHover: "#F2F6FF"
    readonly property color buttonPressed: "#E2EAFB"

    // Surfaces.
    readonly property color background: "white"
    readonly property color headerBackground: "#F9FAFF"
    readonly property color menuBackground: "#2E2E2E"
    readonly property color sidePanelBackground: "#F5F5F5"
    readonly property color rowSelected: "#EBEBEB"
    // The contact whose profile is shown, and the letter headers of the directory.
    readonly property color contactSelected: "#EEEFF4"
    readonly property color letterHeader: "#EEEFF4"
    // The squares of the contacts pane's fixed entries.
    readonly property color newFriendEntry: "orange"
    readonly property color groupChatEntry: "#2D7FF9"
    readonly property color searchBackground: "#EEEFF4"
    // A picture's box while there is no picture in it.
    readonly property color pictureBackground: "#EEEEEE"
    // Behind the white text of a tooltip.
    readonly property color tooltipBackground: "#4C4C4C"
    // A switch that is off.
    readonly property color switchOff: "#CCCCCC"
    readonly property color viewerBackground: "black"
    // The inside of an outlined box (the form inputs, the focus ring).
    readonly property color outlineFill: "transparent"

    // Lines.
    readonly property color divider: "#E5E5E5"
    readonly property color rowDivider: "#F0F0F0"
    readonly property color paneBorder: "#EFEEEE"
    readonly property color panelBorder: "#E0E0E0"

    // Text and marks.
    readonly property color textPrimary: "black"
    readonly property color textSecondary: "#999999"
    // The time of a friend request.
    readonly property color requestTime: "#909399"
    // On the primary colour, on badges and on the image viewer's black.
    readonly property color textOnPrimary: "white"
    readonly property color redBagText: "orange"
    readonly property color pictureButton: "#555555"
    readonly property color bubbleOthers: muted
    readonly property color sendDisabled: "#BBBBBB"
    readonly property color unreadBadge: "#F44336"
    readonly property color unreadBadgeMuted: "#BBBBBB"
    readonly property color menuBadge: "red"
    readonly property color toastSuccess: primary
    readonly property color toastFailure: "red"
    // Read-only values in the account panels (the user's account number).
    readonly property color textReadOnly: "#909399"
    readonly property color cardShadow: Qt.rgba(0, 0, 0, 0.15)

    // Shades laid over other things.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.54)
    readonly property color overlayCard: Qt.rgba(1, 1, 1, 0.7)
    readonly property color toastBackground: Qt.rgba(0xDC / 255, 0xDB / 255, 0xDB / 255, 0.7)
    readonly property color popupShadow: Qt.rgba(0, 0, 0, 0.12)
    readonly property color panelShadow: Qt.rgba(0, 0, 0, 0.1)
    // The big letter shown while dragging over the letter bar.
    readonly property color letterHint: Qt.rgba(0, 0, 0, 0.5)

    // The ring around the control that has the keyboard focus: seen on white, on the primary
    // colour and on the dark menu column alike.
    readonly property color focusRing: "#2D7FF9"
    readonly property int focusRingWidth: 2

    // The colour variants of the line icons (assets/icons/<name>_<variant>.svg).
    readonly property string iconDefault: "dark"
    readonly property string iconOnMenu: "white"
    readonly property string iconOnMenuSelected: "green"
    readonly property string iconAccent: "green"
    readonly property string iconSearch: "grey"
    readonly property string iconPlaceholder: "black"
    readonly property string iconRowArrow: "black"
    readonly property string iconNotification: "blue"
    readonly property string iconBulletin: "orange"

    // Font sizes, in pixels unless said otherwise.
    readonly property int fontBadge: 10
    readonly property int fontSmall: 12
    readonly property int fontNormal: 14
    readonly property int fontLarge: 16
    readonly property int fontCardTitle: 15
    readonly property int fontFieldLabel: 18
    // A contact's name in the directory; the profile's name; the letter bar's drag hint.
    readonly property int fontContactName: 18
    readonly property int fontProfileName: 20
    readonly property int fontLetterHint: 30
    // The error mark of a picture: half the box, within these bounds.
    function errorMarkPixelSize(boxHeight) { return Math.max(fontBadge, Math.min(24, boxHeight / 2)) }

    // The moments screens: authors' and likers' names, the likes and comments block, the
    // heart of a liked moment.
    readonly property color momentName: "#36648B"
    readonly property color momentBlock: "#EEEFF4"
    readonly property color momentDivider: paneBorder
    readonly property string iconLiked: "red"
    readonly property string iconMomentAction: "black"
    readonly property int fontMomentName: 15
    readonly property int fontMomentTime: 12

    // The call windows: dark, with round buttons (green answers, red ends) and white marks.
    readonly property color callBackground: "#262A30"
    readonly property color callButton: Qt.rgba(1, 1, 1, 0.16)
    readonly property color callButtonOn: "white"
    readonly property color callAccept: primary
    readonly property color callHangUp: "#E53935"
    readonly property color callText: "white"
    readonly property color callTextSecondary: "#B8BCC4"
    readonly property string iconOnCall: "white"
    readonly property string iconCallLine: "dark"
    readonly property int fontCallName: 22

    // Lengths the screens give on a 390 × 844 design; scaled by the window width.
    function scaled(length, windowWidth) { return length * Math.max(windowWidth, 1) / 390 }
}

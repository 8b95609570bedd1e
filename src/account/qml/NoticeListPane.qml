// The notice pane (content pane of the "notice" menu): the chat title bar without its
// settings button, and the notices laid out from the bottom up — the newest at the bottom,
// older ones above. Scrolling to within 20 pixels of the top reads the next older page.
// Created each time the pane is shown, which reads the list anew; a bulletin's card opens the
// details panel.
import QtQuick
import QtQuick.Controls
import Quorix.Account
import Quorix.Core
import Quorix.MainWindow
import Quorix.Ui

Item {
    id: pane
    objectName: "noticeListPane"
    anchors.fill: parent

    Component { id: detailsPanel; NoticeDetailsPanel {} }
    Connections {
        target: SystemNoticePageModel
        function onDetailsRequested() { detailsPanel.createObject(pane).open() }
    }

    ChatTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: MainLayoutPageModel.chatTitle
        showMore: false
    }
    ListView {
        id: list
        objectName: "noticeList"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 15
        topMargin: 15
        bottomMargin: 15
        clip: true
        model: SystemNoticePageModel.noticeList
        delegate: NoticeCard {
            required property int index
            x: (list.width - width) / 2
            onClicked: SystemNoticePageModel.checkDetails(index)
        }
        // Towards older notices: the top of the content.
        onContentYChanged: {
            if (contentHeight > height && contentY - originY < 20)
                SystemNoticePageModel.loadMore()
        }
        ScrollBar.vertical: ScrollBar {}
    }
    NoDataView {
        anchors.centerIn: list
        visible: list.count === 0
    }
    Component.onCompleted: SystemNoticePageModel.getNoticeList()
}

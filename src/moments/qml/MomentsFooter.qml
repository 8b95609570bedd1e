// The end of the moments list: what is on its way, that there is no more, or the empty feed.
import QtQuick
import QtQuick.Controls
import Quorix.I18n
import Quorix.Moments
import Quorix.Ui

Item {
    id: footer
    height: MomentsPageModel.moments.count === 0 && !MomentsPageModel.loading ? empty.height + 40 : 48
    Label {
        objectName: "momentsFooterText"
        anchors.centerIn: parent
        visible: MomentsPageModel.moments.count > 0 || MomentsPageModel.loading
        textFormat: Text.PlainText
        text: MomentsPageModel.loading ? S.momentLoadingMore : MomentsPageModel.noMoreData ? S.momentNoMore : ""
        color: Theme.textSecondary
        font.pixelSize: Theme.fontSmall
    }
    NoDataView {
        id: empty
        anchors.centerIn: parent
        visible: !MomentsPageModel.loading && MomentsPageModel.moments.count === 0
        scale: 0.6
    }
}

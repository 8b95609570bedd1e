// SystemNoticePageModel: the notice list of the notice pane. The list is read from the cache
// (pages of 10, newest first) whenever the pane is created; older pages are appended as the
// user scrolls up (loadMore, `noticePage` the highest page appended since the list was read);
// a notice that arrives
// while the pane is shown is put first. checkDetails() fetches a bulletin's text and then
// asks for the details panel (detailsRequested), also when the fetch failed. QML singleton.
#pragma once

#include "account/NoticeListModel.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ChatFocus;
class LoadingOverlayState;
class NoticeDetailsPageModel;

class SystemNoticePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quorix::NoticeListModel *noticeList READ noticeList CONSTANT)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
    Q_PROPERTY(int noticePage READ noticePage NOTIFY noticePageChanged)

public:
    SystemNoticePageModel(store::LocalStoreManager *cache, ChatFocus *focus, LoadingOverlayState *overlay,
                          NoticeDetailsPageModel *details, QObject *parent = nullptr);
    static SystemNoticePageModel *create(QQmlEngine *, QJSEngine *);

    NoticeListModel *noticeList() const { return m_list; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    int noticePage() const { return m_noticePage; }

    // The pane was created: the first page from the cache.
    Q_INVOKABLE void getNoticeList();
    void addNoticeList(const QList<store::Shared<store::SystemNoticeModel>> &notices);
    // A stored notice: shown at once while the notice pane is.
    void addNoticeItem(const store::Shared<store::SystemNoticeModel> &notice);
    // Scrolled to the top: the next older page, if any.
    Q_INVOKABLE void loadMore();
    // A card was clicked; only bulletins (type 2) open.
    Q_INVOKABLE void checkDetails(int row);
    QCoro::Task<void> openDetails(store::Shared<store::SystemNoticeModel> notice);
    // The session ended: no notice of that user stays, paging starts again.
    void resetSession();

signals:
    void isLoadingMoreChanged();
    void noticePageChanged();
    // The details panel should open (the details model holds what it shows).
    void detailsRequested();

private:
    store::LocalStoreManager *m_cache;
    ChatFocus *m_focus;
    LoadingOverlayState *m_overlay;
    NoticeDetailsPageModel *m_details;
    NoticeListModel *m_list;
    bool m_isLoadingMore = false;
    int m_noticePage = 0;
    int m_generation = 0; // counts the sessions ended
};

} // namespace quorix

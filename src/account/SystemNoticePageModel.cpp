#include "account/SystemNoticePageModel.h"

#include "account/NoticeDetailsPageModel.h"
#include "core/ChatFocus.h"
#include "core/LoadingOverlayState.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"

#include <QPointer>

namespace quorix {

SystemNoticePageModel::SystemNoticePageModel(store::LocalStoreManager *cache, ChatFocus *focus,
                                             LoadingOverlayState *overlay, NoticeDetailsPageModel *details,
                                             QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_focus(focus)
    , m_overlay(overlay)
    , m_details(details)
    , m_list(new NoticeListModel(this))
{
}

SystemNoticePageModel *SystemNoticePageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<SystemNoticePageModel>();
}

void SystemNoticePageModel::getNoticeList()
{
    // Paging starts again with the list: a later load-more reads page 1, not the page after
    // the highest one appended before (which would skip every page in between).
    if (m_noticePage != 0) {
        m_noticePage = 0;
        emit noticePageChanged();
    }
    try {
        m_list->setNotices(m_cache->getSystemNotice(0));
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ getNoticeList 出错 " + QString::fromUtf8(e.what());
    }
}

void SystemNoticePageModel::addNoticeList(const QList<store::Shared<store::SystemNoticeModel>> &notices)
{
    m_list->append(notices);
}

void SystemNoticePageModel::addNoticeItem(const store::Shared<store::SystemNoticeModel> &notice)
{
    // Otherwise the list is read anew when the pane opens.
    if (m_focus->noticesShown())
        m_list->prepend(notice);
}

void SystemNoticePageModel::loadMore()
{
    if (m_isLoadingMore)
        return;
    m_isLoadingMore = true;
    emit isLoadingMoreChanged();
    try {
        const auto page = m_cache->getSystemNotice(m_noticePage + 1);
        if (!page.isEmpty()) {
            addNoticeList(page);
            ++m_noticePage;
            emit noticePageChanged();
        }
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ loadMore 出错 " + QString::fromUtf8(e.what());
    }
    m_isLoadingMore = false;
    emit isLoadingMoreChanged();
}

void SystemNoticePageModel::checkDetails(int row)
{
    openDetails(m_list->notice(row));
}

QCoro::Task<void> SystemNoticePageModel::openDetails(store::Shared<store::SystemNoticeModel> notice)
{
    if (!notice || notice->noticeType != 2)
        co_return;
    QPointer<SystemNoticePageModel> self(this);
    const int generation = m_generation;
    m_overlay->show();
    QCoro::Task<bool> loading = m_details->getNotice(notice->noticeId);
    co_await loading;
    if (!self)
        co_return;
    m_overlay->hide();
    // The panel opens also when the fetch failed (it shows the last bulletin loaded), but not
    // over the sign-in screen of a session that ended meanwhile.
    if (generation == m_generation)
        emit detailsRequested();
}

void SystemNoticePageModel::resetSession()
{
    ++m_generation;
    m_list->clear();
    if (m_noticePage != 0) {
        m_noticePage = 0;
        emit noticePageChanged();
    }
}

} // namespace quorix

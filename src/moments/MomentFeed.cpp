#include "moments/MomentFeed.h"

#include "core/CurrentUser.h"
#include "core/ToastService.h"
#include "moments/MomentsLog.h"
#include "net/ApiService.h"

#include <QPointer>

#include <stdexcept>

namespace quorix::moments {

MomentFeed::MomentFeed(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                       QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_user(user)
    , m_list(new MomentListModel(this))
{
    // Likes and comments (the user's own replies, pushes from others) reach the cache first;
    // the entry on screen follows it.
    connect(m_store, &store::LocalStoreManager::momentChanged, this,
            [this](const store::Shared<store::MomentModel> &moment) {
                if (!m_saving)
                    replaceMomentsItem(moment);
            });
}

store::Shared<store::MomentModel> MomentFeed::moment(const QString &circleKey) const
{
    return m_list->at(m_list->indexOf(circleKey));
}

void MomentFeed::setPaging(int pageNum, bool overlap, bool noMore)
{
    if (pageNum == m_pageNum && overlap == m_cacheOverlap && noMore == m_noMoreData)
        return;
    m_pageNum = pageNum;
    m_cacheOverlap = overlap;
    m_noMoreData = noMore;
    emit pagingChanged();
}

// loading() compares this value with m_generation, so the signal is sent only when the result of
// that comparison flips, not on each new value.
void MomentFeed::setRequestGeneration(std::optional<quint64> generation)
{
    const bool was = loading();
    m_requestGeneration = generation;
    if (was != loading())
        emit loadingChanged();
}

void MomentFeed::showMoments(const MomentList &moments)
{
    m_list->setMoments(moments);
    qCDebug(lcMoments).noquote() << "🔥 朋友圈列表变化，刷新页面 " + operationName();
}

void MomentFeed::initData()
{
    const bool was = loading();
    // Raising the generation is enough to turn loading() false, because the request on its way
    // still carries the old number. A new first page can therefore be requested without waiting
    // for the old reply.
    ++m_generation;
    m_moreWanted = false;
    m_serverKeys.clear();
    setPaging(1, false, false);
    if (was != loading())
        emit loadingChanged();
}

void MomentFeed::initMomentList()
{
    initData();
    // A cache failure is logged and goes no further, so the server page below is still requested.
    try {
        m_list->setOwner(m_user->id());
        showMoments(cachedPage(m_pageNum - 1));
    } catch (const std::exception &e) {
        qCWarning(lcMoments).noquote() << "❌ initMomentList 出错 " + QString::fromUtf8(e.what());
    }
    fetchPage(); // not awaited: the cached page is on screen meanwhile
}

void MomentFeed::reset()
{
    initData();
    m_list->setMoments({});
    m_list->setOwner(0);
}

QCoro::Task<void> MomentFeed::fetchPage()
{
    if (m_noMoreData)
        co_return;
    if (loading()) {
        // The page on its way is this one; the next is asked for once it is merged.
        m_moreWanted = true;
        co_return;
    }
    // The object may be destroyed while the coroutine waits, so self has to be tested after
    // co_await before any member is touched.
    QPointer<MomentFeed> self(this);
    const quint64 generation = m_generation;
    setRequestGeneration(generation);
    co_await requestPage(generation);
    if (!self)
        co_return;
    // If the list was initialised again during the wait, a newer request may own this field. With
    // generation 3 finished and 4 under way, clearing it would turn loading() false too early and
    // let the same page be requested twice.
    if (m_requestGeneration == generation)
        setRequestGeneration(std::nullopt);
    if (generation == m_generation && std::exchange(m_moreWanted, false))
        co_await loadMore();
}

QCoro::Task<void> MomentFeed::loadMore()
{
    if (m_noMoreData)
        co_return;
    if (loading()) {
        m_moreWanted = true;
        co_return;
    }
    if (m_cacheOverlap) {
        // The next cached page shows at once; the server's page is merged when it comes.
        try {
            MomentList shown = m_list->moments();
            // pageNum counts server pages from 1 while the cache counts from 0: with pageNum 2
            // this reads cached page 1, the second one. Keys already listed are skipped, so no
            // moment gets two rows.
            for (const auto &moment : cachedPage(m_pageNum - 1))
                if (m_list->indexOf(moment->circleKey) < 0)
                    shown.append(moment);
            showMoments(shown);
        } catch (const std::exception &e) {
            qCWarning(lcMoments).noquote() << "❌ loadMoreMoments 出错 " + QString::fromUtf8(e.what());
        }
    }
    co_await fetchPage();
}

QCoro::Task<void> MomentFeed::requestPage(quint64 generation)
{
    QPointer<MomentFeed> self(this);
    const int requested = m_pageNum;
    try {
        if (!m_user->isSet())
            throw std::runtime_error("no user record is loaded");
        const qint64 me = m_user->id();
        const ApiReply reply = co_await m_api->post(pagePath(), pageBody(requested));
        // Dropped when the list was initialised again or someone else signed in meanwhile.
        if (!self || generation != m_generation || !m_user->isSet() || m_user->id() != me)
            co_return;
        if (!checkReply(reply, m_toast))
            co_return;
        const QJsonValue list = reply.object().value(QLatin1String("listImFriendCircle"));
        if (!list.isArray())
            throw std::runtime_error("listImFriendCircle is missing or not an array");
        const QJsonArray elements = list.toArray();
        if (elements.isEmpty() && requested == 1) {
            // The server's answer is shown even when the cache cannot forget the old feed.
            try {
                clearCache();
            } catch (const std::exception &e) {
                qCWarning(lcMoments).noquote() << "❌ 清除朋友圈缓存出错 " + QString::fromUtf8(e.what());
            }
            showMoments({});
            co_return;
        }
        const bool lastPage = elements.size() < MomentPageSize;
        if (lastPage)
            setPaging(m_pageNum, m_cacheOverlap, true);

        // Everything is read before anything is stored: one bad element stores nothing.
        const MomentList page = parseServerPage(elements, me);
        {
            m_saving = true;
            struct Done
            {
                bool &flag;
                ~Done() { flag = false; }
            } done{m_saving};
            for (const auto &moment : page)
                m_store->saveNewMoment(*moment);
        }
        bool overlap = m_cacheOverlap;
        for (const auto &moment : page) {
            m_serverKeys.insert(moment->circleKey);
            overlap = overlap || m_list->indexOf(moment->circleKey) >= 0;
        }

        if (m_list->rowCount() == 0) {
            showMoments(page);
        } else if (overlap) {
            setPaging(m_pageNum, true, m_noMoreData);
            // The cached page of this number without the server's moments: gone from the
            // server, or on a page not read yet. The cache forgets them; the list too when the
            // server's page shows they are gone.
            QSet<QString> gone;
            for (const auto &cached : cachedPage(requested - 1)) {
                if (m_serverKeys.contains(cached->circleKey))
                    continue;
                m_store->deleteMoment(cached->circleKey);
                if (isGoneFromServer(*cached, page, lastPage))
                    gone.insert(cached->circleKey);
            }
            MomentList kept;
            for (const auto &shown : m_list->moments())
                if (!gone.contains(shown->circleKey))
                    kept.append(shown);
            showMoments(mergeServerPage(page, kept));
        } else {
            showMoments(mergeServerPage(page, m_list->moments()));
        }
        setPaging(requested + 1, m_cacheOverlap, m_noMoreData);
    } catch (const std::exception &e) {
        qCWarning(lcMoments).noquote() << "❌ " + operationName() + " 出错 " + QString::fromUtf8(e.what());
    }
}

void MomentFeed::patchWithServerData(const MomentList &page)
{
    showMoments(mergeServerPage(page, m_list->moments()));
}

void MomentFeed::replaceMomentsItem(const store::Shared<store::MomentModel> &moment)
{
    if (moment && m_list->replace(moment))
        qCDebug(lcMoments).noquote() << "🔥 朋友圈动态变化 " + moment->circleKey;
}

// Only the rows change here; the cached moment is deleted separately, as
// MomentItemModel::deleteCircle does.
void MomentFeed::deleteMomentsItem(const QString &circleKey)
{
    m_list->removeKey(circleKey);
}

} // namespace quorix::moments

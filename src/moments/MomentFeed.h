// MomentFeed: what the signed-in user's feed (MomentsPageModel) and one user's moments
// (MomentListPageModel) share — a list shown at once from the cache, then merged with the
// server's pages, ten moments at a time, newest first.
//
// Paging: `pageNum` is the next server page. `cacheOverlap` is set once a server page shared
// a moment with the list; from then on every server page also prunes the cached page of the
// same number (a cached moment the server no longer has is deleted), and loading more first
// shows the next cached page. `noMoreData` is set by a page of fewer than ten.
//
// Guards the plain algorithm lacks: a page answered after the list was initialised again (or
// after another user signed in) is dropped, and a load-more asked while a page is on its way
// runs when that page has arrived, so no page is skipped or merged twice. A cached moment
// that the server's page shows to be gone leaves the list too, not only the cache.
#pragma once

#include "moments/MomentListModel.h"
#include "moments/MomentMerge.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QSet>

#include <optional>

namespace quorix {
class ApiService;
class CurrentUser;
class ToastService;
} // namespace quorix

namespace quorix::moments {

class MomentFeed : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(quorix::moments::MomentListModel *moments READ moments CONSTANT)
    Q_PROPERTY(int pageNum READ pageNum NOTIFY pagingChanged)
    Q_PROPERTY(bool cacheOverlap READ cacheOverlap NOTIFY pagingChanged)
    Q_PROPERTY(bool noMoreData READ noMoreData NOTIFY pagingChanged)
    // A server page is on its way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    MomentFeed(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
               QObject *parent = nullptr);

    MomentListModel *moments() const { return m_list; }
    int pageNum() const { return m_pageNum; }
    bool cacheOverlap() const { return m_cacheOverlap; }
    bool noMoreData() const { return m_noMoreData; }
    bool loading() const { return m_requestGeneration && *m_requestGeneration == m_generation; }
    // The shown entry with this key; null when none.
    store::Shared<store::MomentModel> moment(const QString &circleKey) const;

    // pageNum 1, the flags cleared; a page still on its way is dropped when it arrives.
    void initData();
    // Shows the first cached page at once and starts the first server page without waiting.
    Q_INVOKABLE void initMomentList();
    // Requests server page `pageNum` and merges it.
    QCoro::Task<void> fetchPage();
    // Merges a parsed server page into the list (one change of the list).
    void patchWithServerData(const MomentList &page);
    // Replaces the first entry with that key in place; nothing when none has it.
    void replaceMomentsItem(const store::Shared<store::MomentModel> &moment);
    // Removes every entry with that key.
    void deleteMomentsItem(const QString &circleKey);
    // Forgets everything of the previous session: the list, the paging, pages on their way.
    Q_INVOKABLE void reset();

signals:
    void pagingChanged();
    void loadingChanged();

protected:
    // The cached page (0-based) this list uses, the server call for page pageNum, what an empty
    // first page clears, and the operation's name for the log.
    virtual MomentList cachedPage(int page) const = 0;
    virtual QString pagePath() const = 0;
    virtual QJsonObject pageBody(int pageNum) const = 0;
    virtual void clearCache() = 0;
    virtual QString operationName() const = 0;

    QCoro::Task<void> loadMore();
    store::LocalStoreManager *store() const { return m_store; }

private:
    void setPaging(int pageNum, bool overlap, bool noMore);
    void setRequestGeneration(std::optional<quint64> generation);
    void showMoments(const MomentList &moments);
    QCoro::Task<void> requestPage(quint64 generation);

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    CurrentUser *m_user;
    MomentListModel *m_list;
    int m_pageNum = 1;
    bool m_cacheOverlap = false;
    bool m_noMoreData = false;
    // Bumped by initData and reset: a reply of an earlier generation is dropped.
    quint64 m_generation = 0;
    // The generation of the page request on its way, if any.
    std::optional<quint64> m_requestGeneration;
    bool m_moreWanted = false;
    // Keys the server listed since the list was initialised: never pruned from the cache.
    QSet<QString> m_serverKeys;
    // While the list stores a server page itself, the cache's announcements of it are not
    // shown one by one.
    bool m_saving = false;
};

} // namespace quorix::moments

// MomentsPageModel: the signed-in user's moments feed (own and friends' moments) that the
// moments panel shows: the cached first page at once, then the server's pages merged into it,
// ten at a time as the list is scrolled to its end. Likes and comments that reach the cache
// (replies to the user's own actions, pushes from others) change their entry in place.
//
// QML singleton: `moments` (the list model), `loading`, `noMoreData`; initMomentList (the
// panel opening, the refresh button, pull-to-refresh) and loadMoreMoments (the end of the list).
#pragma once

#include "moments/MomentFeed.h"

namespace quorix::moments {

// The base by its full name: Qt 6.4's type registrar finds a base class only so, and without
// it qmllint sees none of the inherited properties.
class MomentsPageModel : public quorix::moments::MomentFeed
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    MomentsPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                     QObject *parent = nullptr);
    static MomentsPageModel *create(QQmlEngine *, QJSEngine *);

    // Server page `pageNum` of the feed, merged.
    QCoro::Task<void> getCircleDataList() { return fetchPage(); }
    // The list was scrolled to its end: the next cached page at once (once the cache and the
    // server agree), then the next server page.
    QCoro::Task<void> loadMoreMoments() { return loadMore(); }
    // QML: the same, started without waiting.
    Q_INVOKABLE void requestMoreMoments() { loadMore(); }

protected:
    MomentList cachedPage(int page) const override;
    QString pagePath() const override;
    QJsonObject pageBody(int pageNum) const override;
    void clearCache() override;
    QString operationName() const override { return QStringLiteral("getCircleDataList"); }
};

} // namespace quorix::moments

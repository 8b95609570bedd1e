/*
 * Supplies the parts of MomentFeed that differ for a single author: where cached pages come from,
 * which endpoint and body fetch a page, and which cached moments to clear. They all work from
 * m_userId, so init must run before any loading.
 */
#include "moments/MomentListPageModel.h"

#include "core/ModelRegistry.h"

namespace quorix::moments {

MomentListPageModel::MomentListPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                         CurrentUser *user, QObject *parent)
    : MomentFeed(api, store, toast, user, parent)
{
}

MomentListPageModel *MomentListPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<MomentListPageModel>();
}

void MomentListPageModel::init(const QString &avatar, const QString &userName, qint64 userId)
{
    m_avatar = avatar;
    m_userName = userName;
    m_userId = userId;
    // Emitted even when the same user is named again; naming the user loads nothing by itself.
    emit subjectChanged();
}

MomentList MomentListPageModel::cachedPage(int page) const
{
    // The lambda reads this user's raw cache pages, and cachedFeedPage sorts them before cutting
    // out the requested page. Pages count from 0 here.
    return cachedFeedPage([this](int p) { return store()->getIdMomentList(m_userId, p); }, page);
}

QString MomentListPageModel::pagePath() const
{
    return QStringLiteral("/corvale/imFriendCircle/getCircleDataList2");
}

QJsonObject MomentListPageModel::pageBody(int pageNum) const
{
    return CircleDataListParamJson{pageNum, m_userId}.toJson();
}

void MomentListPageModel::clearCache()
{
    store()->deleteIdAllMoment(m_userId);
}

} // namespace quorix::moments

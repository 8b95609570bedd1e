#include "moments/MomentsPageModel.h"

#include "core/ModelRegistry.h"

namespace quorix::moments {

MomentsPageModel::MomentsPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                   CurrentUser *user, QObject *parent)
    : MomentFeed(api, store, toast, user, parent)
{
}

MomentsPageModel *MomentsPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<MomentsPageModel>();
}

MomentList MomentsPageModel::cachedPage(int page) const
{
    return cachedFeedPage([this](int p) { return store()->getMomentList(p); }, page);
}

QString MomentsPageModel::pagePath() const
{
    return QStringLiteral("/corvale/imFriendCircle/getCircleDataList");
}

QJsonObject MomentsPageModel::pageBody(int pageNum) const
{
    return CircleDataParamJson{pageNum}.toJson();
}

void MomentsPageModel::clearCache()
{
    // The server has no moment for this user: the user's cached feed goes. Other accounts'
    // cached moments on this computer stay.
    store()->deleteOwnerAllMoment();
}

} // namespace quorix::moments

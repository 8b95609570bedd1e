/*
 * Clears chat history or cached pictures on request and tells the user in a toast how much space
 * that freed. Chat history is measured through CacheSpace around the clearing, while the picture
 * store reports its own figure.
 */
#include "account/LocalSetPageModel.h"

#include "account/CacheSpace.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "net/PictureStore.h"
#include "store/local/LocalStoreManager.h"

namespace quorix {

LocalSetPageModel::LocalSetPageModel(store::LocalStoreManager *cache, PictureStore *pictures, ToastService *toast,
                                     QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_pictures(pictures)
    , m_toast(toast)
{
}

LocalSetPageModel *LocalSetPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<LocalSetPageModel>();
}

qint64 LocalSetPageModel::deleteChatMsg()
{
    try {
        const QList<store::Box *> boxes = CacheSpace::historyBoxes(*m_cache);
        const qint64 before = CacheSpace::fileBytes(boxes);
        m_cache->clearAllMessages();
        m_cache->clearAllCallRecord();
        CacheSpace::compact(boxes);
        // 5000 bytes before and 1200 after give 3800, shown as 3.7 KB. Files that grew give 0, so
        // a success cannot be mistaken for the -1 of a failure.
        const qint64 freed = std::max<qint64>(0, before - CacheSpace::fileBytes(boxes));
        m_toast->showToast(QStringLiteral("已清理聊天记录，释放 %1").arg(CacheSpace::formatBytes(freed)),
                           ToastService::Success);
        return freed;
    } catch (const std::exception &e) {
        // No toast here: the caller learns of the failure from -1, and some records may already be
        // gone.
        qCWarning(lcAccount).noquote() << "❌ deleteChatMsg 出错 " + QString::fromUtf8(e.what());
    }
    return -1;
}

qint64 LocalSetPageModel::clearPictureCache()
{
    if (!m_pictures)
        return 0;
    const qint64 freed = m_pictures->clear();
    m_toast->showToast(QStringLiteral("已清理缓存图片，释放 %1").arg(CacheSpace::formatBytes(freed)),
                       ToastService::Success);
    return freed;
}

} // namespace quorix

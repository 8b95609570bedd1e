// LocalSetPageModel: the local-settings panel — clearing the signed-in user's chat history
// and call records from the cache (the boxes compacted, so the records leave the disk), and
// emptying the picture cache. Each says how much space it freed. QML singleton.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class PictureStore;
class ToastService;
namespace store {
class LocalStoreManager;
}

class LocalSetPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // pictures may be null: no picture cache (nothing to empty).
    LocalSetPageModel(store::LocalStoreManager *cache, PictureStore *pictures, ToastService *toast,
                      QObject *parent = nullptr);
    static LocalSetPageModel *create(QQmlEngine *, QJSEngine *);

    // Bytes freed; -1 when it failed (logged).
    Q_INVOKABLE qint64 deleteChatMsg();
    Q_INVOKABLE qint64 clearPictureCache();

private:
    store::LocalStoreManager *m_cache;
    PictureStore *m_pictures;
    ToastService *m_toast;
};

} // namespace quorix

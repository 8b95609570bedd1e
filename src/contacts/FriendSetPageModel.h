// FriendSetPageModel: what can be done to a friendship from the profile — set the remark, delete
// the chat history, delete the friend (with the conversation). The conversation is the friend's
// one-to-one chat as the cache knows it (LocalStoreManager::singleChatWith), whoever started it.
// A deleted friend is removed from the cache only once the server confirmed it; the directory is
// read again (friendsChanged).
//
// QML singleton: `remark` (the remark input), initRemark(), setRemark(), deleteMsg(),
// deleteFriend().
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class ApiService;
class LoadingOverlayState;
class ToastService;
namespace store {
class LocalStoreManager;
}
} // namespace quorix

namespace quorix::contacts {

class ContactsPageModel;
class FriendInfoPageModel;

class FriendSetPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString remark READ remark WRITE setRemarkText NOTIFY remarkChanged)

public:
    static inline const QString RemarkPath = QStringLiteral("/corvale/imUserFriend/updateFriendInfo");
    static inline const QString DeletePath = QStringLiteral("/corvale/imUserFriend/deleteFriend");

    FriendSetPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                       LoadingOverlayState *overlay, FriendInfoPageModel *info, ContactsPageModel *contacts,
                       QObject *parent = nullptr);
    static FriendSetPageModel *create(QQmlEngine *, QJSEngine *);

    QString remark() const { return m_remark; }
    void setRemarkText(const QString &text);

    // Fills the remark input with the displayed contact's name.
    Q_INVOKABLE void initRemark();
    Q_INVOKABLE void setRemark();
    QCoro::Task<void> saveRemark();
    Q_INVOKABLE void deleteMsg();
    Q_INVOKABLE void deleteFriend();
    QCoro::Task<void> removeFriend();

    void reset();

signals:
    void remarkChanged();
    // The displayed friend was deleted.
    void friendDeleted();

private:
    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    FriendInfoPageModel *m_info;
    ContactsPageModel *m_contacts;
    QString m_remark;
    bool m_busy = false;
};

} // namespace quorix::contacts

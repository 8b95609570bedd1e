// SearchFriendPageModel: finds a user by account or mobile number (or by id, for a chat partner),
// caches what it found as a contact and announces it (userStored), so the profile shows it;
// with `isGo` it also asks for that profile in the contacts pane (userOpened). One search the
// user started runs at a time, and one refresh of a profile beside it. A number typed with blanks, dashes or "+86" is
// searched without them; finding nobody or oneself says so.
//
// QML singleton: `searchNumber`, `submitBtnLoad`, search().
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace quorix {
class ApiService;
class CurrentUser;
class ToastService;
} // namespace quorix

namespace quorix::contacts {

class SearchFriendPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString searchNumber READ searchNumber WRITE setSearchNumber NOTIFY searchNumberChanged)
    Q_PROPERTY(bool submitBtnLoad READ submitBtnLoad NOTIFY submitBtnLoadChanged)

public:
    static inline const QString SearchPath = QStringLiteral("/corvale/imUser/searchUser");

    SearchFriendPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                          QObject *parent = nullptr);
    static SearchFriendPageModel *create(QQmlEngine *, QJSEngine *);

    QString searchNumber() const { return m_searchNumber; }
    void setSearchNumber(const QString &text);
    bool submitBtnLoad() const { return m_submitBtnLoad; }

    // Searches `mobile` when given, else `userId`, else the search field.
    QCoro::Task<void> useSearchFriends(bool isGo = true, std::optional<QString> mobile = std::nullopt,
                                       std::optional<qint64> userId = std::nullopt);
    // The search dialog's button.
    Q_INVOKABLE void search();
    // The search dialog opens: the field starts empty, not with the last number.
    Q_INVOKABLE void startSearch() { reset(); }

    void reset();

signals:
    void searchNumberChanged();
    void submitBtnLoadChanged();
    // A found user was cached under this mobile number.
    void userStored(const QString &mobile);
    // The user found is a friend: their moments can be loaded into the cache.
    void friendFound(const QString &avatar, const QString &userName, qint64 userId);
    // The found user's profile should be shown in the contacts pane (the search dialog closes).
    void userOpened(const QString &mobile);

private:
    void setSubmitBtnLoad(bool busy);

    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    CurrentUser *m_user;
    QString m_searchNumber;
    bool m_submitBtnLoad = false;
    bool m_refreshing = false;
};

} // namespace quorix::contacts

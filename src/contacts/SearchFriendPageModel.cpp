/*
 * Looks up one user on the server and turns the reply into a cached contact plus signals. Both
 * search() and direct callers end in the coroutine useSearchFriends, which picks a keyword, posts
 * it, checks the reply step by step, updates the store and then emits. Two busy flags, one for the
 * user's own searches and one for refreshes, guard its entry, so each exit after they are set has
 * to clear them while the object still lives.
 */
#include "contacts/SearchFriendPageModel.h"

#include "contacts/ContactRules.h"
#include "contacts/ContactsLog.h"
#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "wire/FriendWire.h"
#include "wire/RecordConverters.h"
#include "wire/WireError.h"

#include <QPointer>

namespace quorix::contacts {

SearchFriendPageModel::SearchFriendPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                             CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_user(user)
{
}

SearchFriendPageModel *SearchFriendPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<SearchFriendPageModel>();
}

void SearchFriendPageModel::setSearchNumber(const QString &text)
{
    if (text == m_searchNumber)
        return;
    m_searchNumber = text;
    emit searchNumberChanged();
}

void SearchFriendPageModel::setSubmitBtnLoad(bool busy)
{
    if (busy == m_submitBtnLoad)
        return;
    m_submitBtnLoad = busy;
    emit submitBtnLoadChanged();
}

void SearchFriendPageModel::search()
{
    useSearchFriends(true);
}

QCoro::Task<void> SearchFriendPageModel::useSearchFriends(bool isGo, std::optional<QString> mobile,
                                                          std::optional<qint64> userId)
{
    // A profile refreshing itself (by mobile) runs apart from the searches the user starts (the
    // field, a chat partner's id): neither is dropped because the other runs, and the button's
    // ring only turns for the user's own. Each kind runs one at a time.
    const bool refresh = mobile.has_value();
    // A call that finds its own kind running is dropped, not queued. The flag is set before the
    // first co_await, so no second call of that kind can slip in between.
    if (refresh ? m_refreshing : m_submitBtnLoad)
        co_return;
    QString keyWord;
    if (mobile)
        keyWord = *mobile;
    else if (userId)
        keyWord = QString::number(*userId);
    else
        keyWord = normalizedSearchNumber(m_searchNumber);
    // Returning here, before the busy flag is set, means that an empty keyword sends no request
    // and shows no toast.
    if (keyWord.isEmpty())
        co_return;

    // The object may be destroyed while the request is awaited. The guard then turns null, and the
    // coroutine must leave without touching any member, even the busy flag.
    QPointer<SearchFriendPageModel> self(this);
    const auto setBusy = [this, refresh](bool busy) {
        if (refresh)
            m_refreshing = busy;
        else
            setSubmitBtnLoad(busy);
    };
    setBusy(true);
    try {
        const QJsonObject body = wire::searchParam(keyWord, userId);
        const ApiReply reply = co_await m_api->post(SearchPath, body);
        if (!self)
            co_return;
        if (!checkReply(reply, m_toast)) {
            setBusy(false);
            co_return;
        }
        if (reply.data.isNull() || reply.data.isUndefined()) {
            m_toast->showToast(reply.message, ToastService::Error);
            setBusy(false);
            co_return;
        }
        // Both throws land in the catch below: a malformed reply is logged without a toast, and
        // the flag is cleared at the end.
        if (!reply.data.isArray())
            throw wire::WireError(QStringLiteral("searchUser: data is not a list"));
        if (reply.data.toArray().isEmpty()) {
            m_toast->showToast(strings().userNotFound(), ToastService::Error);
            setBusy(false);
            co_return;
        }
        // Only the first entry counts; further matches are ignored.
        const QJsonValue first = reply.data.toArray().first();
        if (!first.isObject())
            throw wire::WireError(QStringLiteral("NewFriendJson: not an object"));
        const wire::NewFriendJson user = wire::NewFriendJson::fromJson(first.toObject());
        if (m_user->isSet() && user.id == m_user->id()) {
            // Oneself is no contact: nothing is cached and no profile opens.
            m_toast->showToast(strings().searchedSelf(), ToastService::Error);
            setBusy(false);
            co_return;
        }
        // The store is updated before any signal, since userStored announces a contact that is
        // already cached.
        m_store->updateContactsInfo(wire::foundContact(user));
        emit userStored(user.mobile);
        if (user.isFriend)
            emit friendFound(user.avatar, user.userName, user.id);
        if (isGo)
            emit userOpened(user.mobile);
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ useSearchFriends 出错 " + QString::fromUtf8(e.what());
    }
    // Reached after success and after an exception; the early returns above clear the flag
    // themselves.
    if (self)
        setBusy(false);
}

void SearchFriendPageModel::reset()
{
    setSearchNumber(QString());
}

} // namespace quorix::contacts

/*
 * Feeds the contacts pane from the local store first and from the server afterwards. Server
 * friends are written to the store and read back from it, then sorted and handed to the list
 * model, on which the filter model sits. Friend requests take a separate path, straight from the
 * reply to their own list and the badge signal. Both requests remember the session number before
 * they wait, and reset() raises it, so replies from before a reset are dropped.
 */
#include "contacts/ContactsPageModel.h"

#include "contacts/ContactsLog.h"
#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "net/ApiService.h"
#include "wire/FriendWire.h"
#include "wire/RecordConverters.h"
#include "wire/WireError.h"

#include <QPointer>

namespace quorix::contacts {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

ContactsPageModel::ContactsPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                     CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_user(user)
    , m_list(new ContactListModel(this))
    , m_filtered(new ContactFilterModel(m_list, this))
    , m_applies(new FriendApplyListModel(this))
{
    // The search text lives in the filter model; its change signal is passed on as this model's
    // own.
    connect(m_filtered, &ContactFilterModel::searchTextChanged, this, &ContactsPageModel::searchTextChanged);
}

ContactsPageModel *ContactsPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ContactsPageModel>();
}

QList<ContactEntry> ContactsPageModel::cachedEntries() const
{
    const auto records = m_store->getContactsList();
    QList<ContactEntry> entries;
    entries.reserve(records.size());
    // The header flag stays false here, as it is only known once sortByLetter() has run.
    for (const auto &r : records)
        entries.append(ContactEntry{r, false});
    return entries;
}

void ContactsPageModel::setContactsList(QList<ContactEntry> entries)
{
    m_contactsList = std::move(entries);
}

void ContactsPageModel::setLetterList(const QStringList &letters)
{
    if (letters == m_letterList)
        return;
    m_letterList = letters;
    emit letterListChanged();
}

void ContactsPageModel::initSort()
{
    // Sorting comes first because it also sets the header flags that the list model receives with
    // the entries.
    sortByLetter(m_contactsList);
    m_list->setEntries(m_contactsList);
}

QCoro::Task<void> ContactsPageModel::initContacts()
{
    // Everything up to the await works on the store alone, so the cached directory appears without
    // waiting for the network.
    setContactsList(cachedEntries());
    setLetterList(letterListOf(m_contactsList));
    initSort();
    co_await getMyFriendList();
}

QCoro::Task<void> ContactsPageModel::getMyFriendList()
{
    QPointer<ContactsPageModel> self(this);
    const quint64 session = m_session;
    try {
        const QJsonObject body;
        const ApiReply reply = co_await m_api->post(FriendListPath, body);
        // The null check must stand first, as m_session is itself a member of the object that may
        // be gone. A reply that is not ok ends here without a toast, and the cached directory
        // stays on screen.
        if (!self || session != m_session || !reply.ok)
            co_return;
        // Only an empty object counts as "no friends"; a reply of another shape goes on to the
        // parser.
        if (reply.data.isObject() && reply.data.toObject().isEmpty()) {
            // No friends at all: whoever was cached as a friend is not one any more.
            m_store->updateFriendsNotListed({});
            setContactsList({});
            m_list->setEntries({});
            setLetterList({});
            co_return;
        }
        // The whole reply is read before anything of it reaches the cache.
        const wire::MyFriendJson list = wire::MyFriendJson::fromJson(reply.data);
        QSet<qint64> listed;
        for (const wire::MyFriendListItemJson &group : list.myFriendList) {
            const QString letter = indexLetter(group.firstLetter);
            for (const wire::FriendsItemJson &item : group.friends) {
                m_store->updateContactsList(wire::listedContact(item, letter));
                listed.insert(item.friendId);
            }
        }
        // Has to wait until every group has been read: with a partial set, friends of the later
        // groups would be taken as not listed.
        m_store->updateFriendsNotListed(listed);
        // Read back from the store, so the rows reflect both the updated friends and the ones no
        // longer listed.
        setContactsList(cachedEntries());
        setLetterList(letterListOf(m_contactsList));
        initSort();
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ getMyFriendList 出错 " + errorText(e);
    }
}

QCoro::Task<void> ContactsPageModel::checkFriendApply()
{
    QPointer<ContactsPageModel> self(this);
    const quint64 session = m_session;
    try {
        const QJsonObject body;
        const ApiReply reply = co_await m_api->post(FriendApplyPath, body);
        if (!self || session != m_session)
            co_return;
        // Unlike the friend list, this check is given the toast service.
        if (!checkReply(reply, m_toast))
            co_return;
        if (!reply.data.isArray()) {
            m_applies->setRequests({});
            co_return;
        }
        const QList<wire::FriendApplyItemJson> requests = wire::FriendApplyItemJson::listFromJson(reply.data.toArray());
        m_applies->setRequests(requests);
        // Receivers get 0 and then the real count for each list; three pending requests give 0, 3,
        // even if the count was 3 before.
        emit badgeCounted(0);
        emit badgeCounted(pendingRequestCount(requests, m_user->id()));
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ checkFriendApply 出错 " + errorText(e);
    }
}

void ContactsPageModel::openPane()
{
    // Neither task is awaited. The first runs up to its network wait, so the cached contacts are
    // in place before the second starts, and the two replies may arrive in either order.
    initContacts();
    checkFriendApply();
}

void ContactsPageModel::updateSearchText(const QString &text)
{
    m_filtered->setSearchText(text);
}

void ContactsPageModel::checkFriendInfo(const QString &mobile)
{
    emit friendInfoRequested(mobile);
}

void ContactsPageModel::reset()
{
    // Raised so that a request still waiting finds another number when it resumes and leaves the
    // emptied lists alone.
    ++m_session;
    m_contactsList.clear();
    m_list->setEntries({});
    m_applies->setRequests({});
    setLetterList({});
    // Goes through the filter model, so the needle is emptied too and QML hears of the change.
    updateSearchText(QString());
}

} // namespace quorix::contacts

#include "contacts/FriendInfoPageModel.h"

#include "chat/ChatPageModel.h"
#include "contacts/ApplyFriendPageModel.h"
#include "contacts/ContactRules.h"
#include "contacts/ContactsLog.h"
#include "contacts/SearchFriendPageModel.h"
#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "i18n/LocalizationHelper.h"

#include <QPointer>

namespace quorix::contacts {

FriendInfoPageModel::FriendInfoPageModel(store::LocalStoreManager *store, chat::ChatPageModel *chat,
                                         SearchFriendPageModel *search, ApplyFriendPageModel *apply, CurrentUser *user,
                                         QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_chat(chat)
    , m_search(search)
    , m_apply(apply)
    , m_user(user)
{
    connect(m_store, &store::LocalStoreManager::contactsChanged, this, &FriendInfoPageModel::followCache);
}

FriendInfoPageModel *FriendInfoPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<FriendInfoPageModel>();
}

QString FriendInfoPageModel::displayName() const
{
    return m_contact ? contacts::displayName(*m_contact) : QString();
}

QString FriendInfoPageModel::remarkText() const
{
    if (!m_contact)
        return QString();
    // A friendName equal to the realName counts as no remark: with realName "Li Wei", a friendName
    // "Li Wei" reads as not set, while "Boss" is shown as it is.
    return m_contact->friendName == m_contact->realName ? strings().remarkNotSet() : m_contact->friendName;
}

void FriendInfoPageModel::setContact(store::Shared<store::ContactsModel> contact)
{
    // Compares by content as well as by pointer, so a fresh copy of the same record from the cache
    // causes no redraw. Going from a record to null, or back, does count as a change.
    if (contact == m_contact || (contact && m_contact && contact->equals(*m_contact)))
        return;
    m_contact = std::move(contact);
    qCDebug(lcContacts) << "🔥 好友信息变化，刷新页面";
    emit contactChanged();
}

void FriendInfoPageModel::followCache()
{
    // The displayed record as the cache now holds it (a chat created, a remark set); one that
    // went away stays as it was.
    if (!m_contact)
        return;
    if (auto now = m_store->getContactsInfoId(m_contact->friendId))
        setContact(now);
}

QCoro::Task<void> FriendInfoPageModel::initFriendInfo(QString mobile)
{
    setContact(m_store->getContactsInfo(mobile));
    const std::optional<QString> byMobile = mobile;
    co_await m_search->useSearchFriends(false, byMobile);
}

void FriendInfoPageModel::updateFriendInfo(const QString &mobile)
{
    setContact(m_store->getContactsInfo(mobile));
}

void FriendInfoPageModel::showProfileDialog(const QString &mobile)
{
    // The task is not awaited: a QCoro task runs at once up to its first suspension, so the cached
    // record is already set when the dialog signal goes out.
    initFriendInfo(mobile);
    emit profileDialogRequested();
}

QCoro::Task<void> FriendInfoPageModel::applyFromChat(qint64 userId)
{
    QPointer<FriendInfoPageModel> self(this);
    const std::optional<QString> noMobile;
    const std::optional<qint64> byId = userId;
    co_await m_search->useSearchFriends(false, noMobile, byId);
    // Another record may be on display once the search ends; the form opens only when the
    // displayed one is this user.
    if (!self || !m_contact || m_contact->friendId != userId)
        co_return;
    goApplyFriend();
}

void FriendInfoPageModel::goChat()
{
    openChat();
}

QCoro::Task<void> FriendInfoPageModel::openChat()
{
    if (!m_contact || m_busy)
        co_return;
    QPointer<FriendInfoPageModel> self(this);
    const store::Shared<store::ContactsModel> contact = m_contact;
    const QString title = contacts::displayName(*contact);
    // The chat this cache knows with the friend (also one the friend started, or that came with
    // the catch-up); only when there is none is it created.
    QString groupId = m_store->singleChatWith(contact->friendId);
    if (!groupId.isEmpty()) {
        emit chatRequested(groupId, title);
        co_return;
    }
    m_busy = true;
    emit busyChanged();
    try {
        const QString friendName = contact->userName;
        const qint64 friendId = contact->friendId;
        const qint64 me = m_user->id();
        // The chat opened is the one the server named; a failed creation opens nothing.
        groupId = co_await m_chat->createSingleChat(friendName, friendId, me);
        if (!self)
            co_return;
        if (!groupId.isEmpty())
            emit chatRequested(groupId, title);
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ goChat 出错 " + QString::fromUtf8(e.what());
    }
    m_busy = false;
    emit busyChanged();
}

void FriendInfoPageModel::goApplyFriend()
{
    if (!m_contact)
        return;
    m_apply->updateIdMobile(m_contact->friendId, m_contact->mobile, m_contact->realName);
    emit applyDialogRequested();
}

void FriendInfoPageModel::reset()
{
    setContact(nullptr);
}

} // namespace quorix::contacts
